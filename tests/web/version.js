// The program's one version, as the top CMakeLists.txt sets it.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const cmake = fs.readFileSync(path.join(__dirname, '..', '..', 'CMakeLists.txt'), 'utf8');
const VERSION = /project\(tovrelin VERSION (\d+\.\d+\.\d+)/.exec(cmake)[1];

module.exports = { VERSION };
