// The host of the page's build: the functions the program imports, each handing its bytes to the
// Web Worker's host object (self.velmorasHost, web/worker.js), which owns the keys and talks to the
// page. In the build with Asyncify the waits for keys and the pause suspend the run instead of
// blocking the Worker.
mergeInto(LibraryManager.library, {
  velmoras_host_has_terminal: function() { return velmorasHost.hasTerminal ? 1 : 0; },
  velmoras_host_watches: function() { return velmorasHost.hasTerminal ? 1 : 0; },

  velmoras_host_environment: function(name, value, size) {
    var found = velmorasHost.environment[UTF8ToString(name)];
    if (found === undefined) return -1;
    var bytes = new TextEncoder().encode(found);
    HEAPU8.set(bytes.subarray(0, Math.min(size, bytes.length)), value);
    return bytes.length;
  },

  velmoras_host_read_input: function(buffer, size) {
    return velmorasHost.readInput(HEAPU8.subarray(buffer, buffer + size));
  },
  velmoras_host_write_output: function(bytes, size) {
    velmorasHost.writeOutput(HEAPU8.slice(bytes, bytes + size));
    return 0;
  },
  velmoras_host_write_error: function(bytes, size) {
    velmorasHost.writeError(new TextDecoder().decode(HEAPU8.subarray(bytes, bytes + size)));
  },

  velmoras_host_write_terminal: function(bytes, size) {
    velmorasHost.writeTerminal(HEAPU8.slice(bytes, bytes + size));
  },
  velmoras_host_read_keys: function(buffer, size, waitMilliseconds, wakeable) {
#if ASYNCIFY
    // The build with Asyncify: the run is suspended until the keys' messages answer.
    return Asyncify.handleSleep(function(wakeUp) {
      velmorasHost.readKeysLater(size, waitMilliseconds, wakeable != 0, function(count, bytes) {
        if (count > 0) HEAPU8.set(bytes.subarray(0, count), buffer);
        wakeUp(count);
      });
    });
#else
    return velmorasHost.readKeys(HEAPU8.subarray(buffer, buffer + size), waitMilliseconds, wakeable != 0);
#endif
  },
  velmoras_host_discard_keys: function() { velmorasHost.discardKeys(); },
  velmoras_host_terminal_size: function(columns, lines) {
    var size = velmorasHost.terminalSize();
    HEAP32[columns >> 2] = size.columns;
    HEAP32[lines >> 2] = size.lines;
    return size.count;
  },
  velmoras_host_sleep: function(milliseconds) {
#if ASYNCIFY
    return Asyncify.handleSleep(function(wakeUp) { setTimeout(wakeUp, milliseconds); });
#else
    velmorasHost.sleep(milliseconds);
#endif
  },

  velmoras_host_ended: function(status) { velmorasHost.ended(status); },
  velmoras_host_drawing: function(svg, size) {
    velmorasHost.drawing(new TextDecoder().decode(HEAPU8.subarray(svg, svg + size)));
  },
  velmoras_host_line_read: function(line, size) {
    velmorasHost.lineRead(HEAPU8.slice(line, line + size));
  },
});
