// Path conventions of the platform the shell runs on, for pages that build file paths.
(function () {
  'use strict';
  Object.defineProperty(window.__VANTREL_BRIDGE__.features, 'path', {
    value: Object.freeze({ sep: '/', delimiter: ':' }),
    enumerable: true,
  });
})();
