// web_pre.js — the page's side of the web provider, run before the program:
// the reader's folder (HOME) mounted on IndexedDB and read back before main
// starts, the game folder (packed under /game) made the working directory,
// the audio context resumed on the first tap or key (browsers start it
// suspended), suspended while the tab is hidden, and the reader's folder
// written back when the page is hidden or left. The stages of the start are
// User Timing marks (velmora:*), which tools/web/start_timing.py reads.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  var home = ENV["HOME"] || "/home/web_user";
  FS.mkdirTree(home);
  FS.mount(IDBFS, {}, home);
  addRunDependency("velmora-storage");
  FS.syncfs(true, function (error) {
    if (error) console.warn("velmora: the saved files of this browser could not be read:", error);
    performance.mark("velmora:storage-read");
    removeRunDependency("velmora-storage");
  });
});
Module["onRuntimeInitialized"] = function () {
  performance.mark("velmora:main");
  FS.chdir("/game");
};
(function () {
  function audio() {
    return Module["SDL2"] && Module["SDL2"].audioContext;
  }
  function resume() {
    var context = audio();
    if (context && context.state === "suspended" && !document.hidden) context.resume();
  }
  ["pointerdown", "touchend", "keydown", "mousedown"].forEach(function (type) {
    document.addEventListener(type, resume, true);
  });
  function keep() {
    if (typeof FS !== "undefined" && FS.syncfs && Module["calledRun"]) {
      FS.syncfs(false, function () {});
    }
  }
  document.addEventListener("visibilitychange", function () {
    var context = audio();
    if (document.hidden) {
      if (context && context.state === "running") context.suspend();
      keep();
    } else {
      resume();
    }
  });
  window.addEventListener("pagehide", keep);
})();
