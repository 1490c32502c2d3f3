// Runs before the game's main: the data folder is IndexedDB, loaded before the game reads its
// saves, and copied back after every save (Module.tilvoPersist, called by the atomic file writer).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('tilvo-data');
  FS.syncfs(true, function (error) {
    if (error) console.warn('tilvo: the saved data could not be loaded', error);
    removeRunDependency('tilvo-data');
  });
});
(function () {
  var syncing = false, again = false;
  Module.tilvoPersist = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) console.warn('tilvo: the data could not be saved', error);
      if (again) { again = false; Module.tilvoPersist(); }
    });
  };
})();
// The script verbs for a test harness: lines queued before the game runs wait for it.
Module.onRuntimeInitialized = function () {
  var hooks = window.tilvo;
  hooks._push = Module.cwrap('tilvo_push', null, ['string']);
  hooks._early.forEach(function (line) { hooks._push(line); });
  hooks._early = [];
};
