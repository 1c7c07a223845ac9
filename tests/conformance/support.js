'use strict';
// Shared setup of the conformance files: where the local backend is, our own tables, fresh members,
// and which services the gateway answers on yet.
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const { createClient } = require('@supabase/supabase-js');
const WebSocket = require('ws');

const sourceDir = process.env.POBI_SOURCE_DIR || path.resolve(__dirname, '..', '..');

// KEY='value' lines, as `scripts/backend start` writes them.
function readEnvFile(file) {
  const out = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const m = /^([A-Z_][A-Z0-9_]*)=(.*)$/.exec(line.trim());
    if (!m) continue;
    let v = m[2];
    if (v.length >= 2 && ((v[0] === "'" && v.endsWith("'")) || (v[0] === '"' && v.endsWith('"')))) v = v.slice(1, -1);
    out[m[1]] = v;
  }
  return out;
}

const envFile = process.env.POBI_BACKEND_ENV
  || path.join(process.env.POBI_LOCAL_DIR || path.join(sourceDir, '.local'), 'backend', 'env');
if (!fs.existsSync(envFile)) {
  throw new Error(`no backend env file at ${envFile}: start the backend (scripts/backend start) or run through ctest`);
}
const env = readEnvFile(envFile);
for (const key of ['BACKEND_URL', 'ANON_KEY', 'SERVICE_KEY', 'PGHOST', 'PGPORT', 'PGDATABASE', 'PGUSER', 'MAILBOX_DIR']) {
  assert.ok(env[key], `${key} missing from ${envFile}`);
}

function psqlBinary() {
  for (const p of ['/usr/lib/postgresql/15/bin/psql', '/usr/bin/psql']) if (fs.existsSync(p)) return p;
  return 'psql';
}

// Runs conformance.sql as the cluster's superuser; the file itself decides whether anything changes.
function applySchema() {
  const file = path.join(__dirname, 'conformance.sql');
  const fingerprint = crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex').slice(0, 16);
  execFileSync(psqlBinary(), ['-X', '-q', '-v', 'ON_ERROR_STOP=1', '--single-transaction', '-v',
    `fingerprint=${fingerprint}`, '-f', file], {
    env: { ...process.env, PGHOST: env.PGHOST, PGPORT: env.PGPORT, PGDATABASE: env.PGDATABASE, PGUSER: env.PGUSER,
      PGOPTIONS: '-c client_min_messages=warning' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
}

// Retries `probe` until it answers true; the gateway picks up schema changes on its own thread.
async function waitUntil(what, probe, limitMs = 20000) {
  const end = Date.now() + limitMs;
  for (let pause = 10; ; pause = Math.min(pause * 2, 200)) {
    if (await probe()) return;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, pause));
  }
}

let schemaReady;
function ensureSchema() {
  schemaReady ??= (async () => {
    applySchema();
    const service = serviceClient();
    await waitUntil('the gateway to see the conformance tables', async () => {
      const [lists, items, rpc] = await Promise.all([
        service.from('conformance_lists').select('id').limit(0),
        service.from('conformance_items').select('id, note').limit(0),
        service.rpc('conformance_total', { p_list: 0 }),
      ]);
      return !lists.error && !items.error && !rpc.error;
    });
  })();
  return schemaReady;
}

const clientOptions = {
  auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
  // Node before 22 has no WebSocket of its own.
  realtime: { transport: WebSocket },
};

function anonClient(extra = {}) {
  return createClient(env.BACKEND_URL, env.ANON_KEY, { ...clientOptions, ...extra });
}

function serviceClient() {
  return createClient(env.BACKEND_URL, env.SERVICE_KEY, clientOptions);
}

function uniqueEmail(tag) {
  return `conf-${tag}-${crypto.randomBytes(6).toString('hex')}@example.test`;
}

// A member made through the client's own sign-up (local sign-ups are confirmed at once).
async function newMember(tag = 'm', extra = {}) {
  const client = anonClient(extra);
  const email = uniqueEmail(tag);
  const password = `Pw-${crypto.randomBytes(9).toString('base64url')}`;
  const { data, error } = await client.auth.signUp({ email, password });
  assert.equal(error, null, `sign-up failed: ${error && error.message}`);
  assert.ok(data.session, 'sign-up gave no session');
  return { client, email, password, user: data.user, session: data.session };
}

// The newest mailbox message to an address written since `sinceSeconds`. The gateway writes it before
// it answers the request for a code. File names start with the second they were written, so older
// mail is never opened.
function mailboxCode(address, sinceSeconds) {
  const names = fs.existsSync(env.MAILBOX_DIR) ? fs.readdirSync(env.MAILBOX_DIR) : [];
  const mine = names
    .filter((n) => /^\d+-.*\.json$/.test(n) && Number(n.split('-')[0]) >= sinceSeconds)
    .map((n) => JSON.parse(fs.readFileSync(path.join(env.MAILBOX_DIR, n), 'utf8')))
    .filter((m) => String(m.to).toLowerCase() === address.toLowerCase())
    .sort((a, b) => String(a.created_at).localeCompare(String(b.created_at)));
  assert.ok(mine.length, `no mail to ${address} in ${env.MAILBOX_DIR}`);
  return mine.at(-1);
}

// Whether the gateway routes a path yet: an unrouted path gets its generic 404.
async function routed(method, urlPath) {
  const res = await fetch(env.BACKEND_URL + urlPath, {
    method,
    headers: { apikey: env.ANON_KEY, Authorization: `Bearer ${env.ANON_KEY}`, 'Content-Type': 'application/json' },
    body: method === 'GET' ? undefined : '{}',
  });
  const text = await res.text();
  return !(res.status === 404 && text.includes('no route matched'));
}

// Whether the websocket endpoint takes an upgrade.
function realtimeRouted() {
  return new Promise((resolve) => {
    const url = `${env.BACKEND_URL.replace(/^http/, 'ws')}/realtime/v1/websocket?apikey=${env.ANON_KEY}&vsn=1.0.0`;
    const ws = new WebSocket(url);
    const done = (ok) => {
      ws.removeAllListeners();
      ws.on('error', () => {});
      ws.terminate();
      resolve(ok);
    };
    ws.on('open', () => done(true));
    ws.on('unexpected-response', () => done(false));
    ws.on('error', () => done(false));
  });
}

// Options for a case that checks the protocol's behaviour where the gateway still differs: it runs
// and reports, but does not fail the run until the gateway is mended.
function knownDeviation(what) {
  return { todo: `gateway deviation: ${what}` };
}

module.exports = {
  knownDeviation, env, anonClient, serviceClient, ensureSchema, newMember, uniqueEmail, mailboxCode, routed, realtimeRouted,
};
