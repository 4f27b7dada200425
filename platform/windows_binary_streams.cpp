// The C library's standard streams in binary mode, for the Windows programs that read or write
// through them (velmoras-draw, the Power digest). Windows's C runtime opens them in text mode, which
// turns CR LF into LF on input and LF into CR LF on output and ends input at a Ctrl-Z. Linked into
// each such program as an object of its own: its one static object does the switch before main runs.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

struct BinaryStandardStreams {
  BinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
  }
};
const BinaryStandardStreams kBinaryStandardStreams;

}  // namespace
