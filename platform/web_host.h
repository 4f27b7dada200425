// What the WebAssembly program asks of the JavaScript that runs it: the standard streams, the
// environment, and the page's terminal (its key bytes, its size, what is drawn on it). Two hosts
// provide these: node for the stream build (web/host_node.js) and the page's Web Worker
// (web/host_worker.js).
#pragma once

extern "C" {

// Whether the page's terminal is there: 1 in the page, 0 under node.
int velmoras_host_has_terminal();
// The environment variable name (NUL-ended): its length, with up to size bytes of its value copied to
// value; -1 when it is not set.
int velmoras_host_environment(const char* name, char* value, int size);

// Reads up to size bytes of standard input, waiting as long as needed for the first: how many were
// read, 0 at its end, -1 when reading failed.
int velmoras_host_read_input(char* buffer, int size);
// Writes every byte to standard output: 0, or the error number of a write that failed (the rest is
// dropped). A reader that went away (EPIPE) is no failure.
int velmoras_host_write_output(const char* bytes, int size);
// Writes every byte to standard error; a failure is not reported.
void velmoras_host_write_error(const char* bytes, int size);

// Sends bytes to the page's terminal.
void velmoras_host_write_terminal(const char* bytes, int size);
// Takes up to size key bytes typed on the page's terminal, waiting up to waitMilliseconds (-1: as
// long as needed) for the first: how many were taken; 0 when none came in time, or, when wakeable, a
// resize of the terminal came first; -1 when the page has stopped the run.
int velmoras_host_read_keys(char* buffer, int size, int waitMilliseconds, int wakeable);
// Drops the key bytes typed and not yet taken.
void velmoras_host_discard_keys();
// The terminal's size now; returns a count that goes up at each resize.
int velmoras_host_terminal_size(int* columns, int* lines);

void velmoras_host_sleep(int milliseconds);
}

extern "C" {
// Whether the host shows the section beside the terminal: 1 in the page.
int velmoras_host_watches();
// The section's drawing (an SVG document), after each answer and at the end.
void velmoras_host_drawing(const char* svg, int size);
// The run has ended with this exit status (the page offers to run again).
void velmoras_host_ended(int status);
// A line that an answer read, as read (without its line end): the page keeps them, in order, for its
// transcript.
void velmoras_host_line_read(const char* line, int size);
}
