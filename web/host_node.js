// The host of the stream build under node: standard input and output are node's descriptors 0 and 1,
// read and written synchronously; the environment is node's. There is no terminal.
mergeInto(LibraryManager.library, {
  $velmorasNode__deps: ['$ERRNO_CODES'],
  $velmorasNode: {
    fs: null,
    pause: null,
    files: function() {
      if (!velmorasNode.fs) {
        velmorasNode.fs = require('fs');
        velmorasNode.pause = new Int32Array(new SharedArrayBuffer(4));
      }
      return velmorasNode.fs;
    },
    // Writes every byte to fd: 0, or the error number of the write that failed, as the C library
    // numbers it (not as Linux does); a reader gone away (EPIPE) counts as no failure.
    write: function(fd, bytes, size) {
      var fs = velmorasNode.files();
      var done = 0;
      while (done < size) {
        try {
          done += fs.writeSync(fd, HEAPU8, bytes + done, size - done);
        } catch (error) {
          if (velmorasNode.again(error)) continue;
          if (error.code === 'EPIPE') return 0;
          return ERRNO_CODES[error.code] || ERRNO_CODES.EIO;  // the C library's numbers, by name
        }
      }
      return 0;
    },
    // A descriptor that is not ready (a non-blocking pipe) is waited for briefly and tried again.
    again: function(error) {
      if (error.code !== 'EAGAIN') return false;
      Atomics.wait(velmorasNode.pause, 0, 0, 2);
      return true;
    },
  },

  velmoras_host_has_terminal: function() { return 0; },

  velmoras_host_environment__deps: ['$velmorasNode'],
  velmoras_host_environment: function(name, value, size) {
    var found = process.env[UTF8ToString(name)];
    if (found === undefined) return -1;
    var bytes = Buffer.from(found, 'utf8');
    HEAPU8.set(bytes.subarray(0, Math.min(size, bytes.length)), value);
    return bytes.length;
  },

  velmoras_host_read_input__deps: ['$velmorasNode'],
  velmoras_host_read_input: function(buffer, size) {
    var fs = velmorasNode.files();
    for (;;) {
      try {
        return fs.readSync(0, HEAPU8, buffer, size, null);
      } catch (error) {
        if (error.code === 'EOF') return 0;
        if (!velmorasNode.again(error)) return -1;
      }
    }
  },

  velmoras_host_write_output__deps: ['$velmorasNode'],
  velmoras_host_write_output: function(bytes, size) {
    return velmorasNode.write(1, bytes, size);
  },
  velmoras_host_write_error__deps: ['$velmorasNode'],
  velmoras_host_write_error: function(bytes, size) {
    velmorasNode.write(2, bytes, size);
  },

  velmoras_host_write_terminal: function(bytes, size) {},
  velmoras_host_read_keys: function(buffer, size, waitMilliseconds, wakeable) { return -1; },
  velmoras_host_discard_keys: function() {},
  velmoras_host_terminal_size: function(columns, lines) {
    HEAP32[columns >> 2] = 80;
    HEAP32[lines >> 2] = 25;
    return 0;
  },

  velmoras_host_watches: function() { return 0; },
  velmoras_host_ended: function(status) {},
  velmoras_host_drawing: function(svg, size) {},
  velmoras_host_line_read: function(line, size) {},

  velmoras_host_sleep__deps: ['$velmorasNode'],
  velmoras_host_sleep: function(milliseconds) {
    velmorasNode.files();
    Atomics.wait(velmorasNode.pause, 0, 0, milliseconds);
  },
});
