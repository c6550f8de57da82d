// Two real Syncthing instances on loopback for the sync tests: each with a
// home of its own, its GUI and its sync listener on 127.0.0.1 ports, global
// and local discovery, relays, NAT and crash reports off, knowing only the
// other by its loopback address, sharing one folder that each keeps in a
// directory of its own. Started by the tests, stopped after.
'use strict';

const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');

const SYNCTHING = process.env.SYNCTHING || 'syncthing';
const FOLDER_ID = 'tovrelin';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function deviceId(home) {
  return execFileSync(SYNCTHING, ['serve', '--home=' + home, '--device-id'], { encoding: 'utf8' }).trim();
}

function configXml({ me, other, dir, gui, listen, apiKey }) {
  const device = (d) => `<device id="${d.id}" name="${d.name}" compression="metadata" introducer="false"><address>${d.address}</address><paused>false</paused><autoAcceptFolders>false</autoAcceptFolders></device>`;
  return `<configuration version="36">
  <folder id="${FOLDER_ID}" label="Tovrelin" path="${dir}" type="sendreceive" rescanIntervalS="5" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
    <filesystemType>basic</filesystemType>
    <device id="${me.id}"></device><device id="${other.id}"></device>
    <minDiskFree unit="%">0</minDiskFree>
    <markerName>.stfolder</markerName>
  </folder>
  ${device(me)}
  ${device(other)}
  <gui enabled="true" tls="false" debugging="false"><address>127.0.0.1:${gui}</address><apikey>${apiKey}</apikey><theme>default</theme></gui>
  <options>
    <listenAddress>tcp://127.0.0.1:${listen}</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <startBrowser>false</startBrowser>
    <urAccepted>-1</urAccepted>
    <crashReportingEnabled>false</crashReportingEnabled>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <reconnectionIntervalS>1</reconnectionIntervalS>
    <minHomeDiskFree unit="%">0</minHomeDiskFree>
  </options>
</configuration>
`;
}

function available() {
  try {
    execFileSync(SYNCTHING, ['--version'], { stdio: 'ignore' });
    return true;
  } catch (e) {
    return false;
  }
}

// Starts two instances under `root`; resolves with { dirs: [a, b], pause(), resume(), stop() }.
async function startTwoSyncthings(root) {
  const sides = [];
  for (const name of ['a', 'b']) {
    const home = path.join(root, 'st-' + name);
    const dir = path.join(root, 'folder-' + name);
    fs.mkdirSync(dir, { recursive: true });
    fs.mkdirSync(path.join(dir, '.stfolder'), { recursive: true });
    execFileSync(SYNCTHING, ['generate', '--home=' + home, '--no-default-folder'], { stdio: 'ignore' });
    sides.push({ name, home, dir, id: deviceId(home), gui: await freePort(), listen: await freePort(), apiKey: 'key-' + name + Date.now() });
  }
  for (const [me, other] of [[sides[0], sides[1]], [sides[1], sides[0]]]) {
    fs.writeFileSync(path.join(me.home, 'config.xml'), configXml({
      me: { id: me.id, name: me.name, address: 'dynamic' },
      other: { id: other.id, name: other.name, address: 'tcp://127.0.0.1:' + other.listen },
      dir: me.dir, gui: me.gui, listen: me.listen, apiKey: me.apiKey,
    }));
  }
  for (const side of sides) {
    side.proc = spawn(SYNCTHING, ['serve', '--home=' + side.home, '--no-browser', '--no-restart', '--no-upgrade', '--skip-port-probing'],
      { stdio: 'ignore', env: { ...process.env, STNODEFAULTFOLDER: '1', STNOUPGRADE: '1' } });
  }
  const rest = (side, method, route) => fetch(`http://127.0.0.1:${side.gui}${route}`, { method, headers: { 'X-API-Key': side.apiKey } });
  // Ready once each sees the other connected.
  for (let i = 0; i < 120; i++) {
    const seen = await Promise.all(sides.map(async (side, n) => {
      try {
        const r = await rest(side, 'GET', '/rest/system/connections');
        const c = (await r.json()).connections[sides[1 - n].id];
        return !!(c && c.connected);
      } catch (e) {
        return false;
      }
    }));
    if (seen.every(Boolean)) break;
    if (i === 119) throw new Error('the two Syncthing instances did not connect');
    await new Promise((r) => setTimeout(r, 500));
  }
  return {
    dirs: sides.map((s) => s.dir),
    pause: () => Promise.all(sides.map((s, n) => rest(s, 'POST', '/rest/system/pause?device=' + sides[1 - n].id))),
    resume: () => Promise.all(sides.map((s, n) => rest(s, 'POST', '/rest/system/resume?device=' + sides[1 - n].id))),
    stop: () => {
      for (const s of sides) if (s.proc) s.proc.kill();
    },
  };
}

module.exports = { available, startTwoSyncthings };
