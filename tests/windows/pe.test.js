// The PE headers of the shipped exes: 64-bit, windowless (GUI subsystem), no
// resources (so no manifest and no elevation request), and only DLLs that
// every Windows has: the C++ runtime is linked in.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { built } = require('./wine');

const SYSTEM_DLLS = new Set([
  'kernel32.dll', 'msvcrt.dll', 'ws2_32.dll', 'mswsock.dll', 'advapi32.dll',
  'shell32.dll', 'user32.dll', 'ntdll.dll', 'ole32.dll', 'bcrypt.dll',
]);

for (const [name, exe] of [['installer', built.installer], ['host', built.host]]) {
  test(`${name} exe: PE32+, GUI subsystem, no resources, system DLLs only`, (t) => {
    const headers = execFileSync('x86_64-w64-mingw32-objdump', ['-p', exe], { encoding: 'utf8' });
    const sections = execFileSync('x86_64-w64-mingw32-objdump', ['-h', exe], { encoding: 'utf8' });

    assert.match(headers, /file format pei-x86-64/);
    assert.match(headers, /^Magic\s+020b\s+\(PE32\+\)/m);
    assert.match(headers, /^Subsystem\s+00000002\s+\(Windows GUI\)/m);
    assert.match(headers, /^Entry 2 0+ 0+ Resource Directory/m, 'empty resource directory');
    assert.doesNotMatch(sections, /\.rsrc/);

    const dlls = [...headers.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1]);
    t.diagnostic(`imports: ${dlls.join(', ')}`);
    assert.ok(dlls.length > 0);
    for (const dll of dlls) assert.ok(SYSTEM_DLLS.has(dll.toLowerCase()), `imports ${dll}`);
  });
}
