// The version of the program, set once in the top CMakeLists.txt; the page's
// build puts it in the place of TOVRELIN_VERSION. Read from the sources
// themselves (in node's tests) there is none.

/* global TOVRELIN_VERSION */
export const VERSION = typeof TOVRELIN_VERSION === 'string' ? TOVRELIN_VERSION : 'source';
