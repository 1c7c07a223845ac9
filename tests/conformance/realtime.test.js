'use strict';
// Realtime through the standard client: row changes under the row rules, and presence between clients.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const WebSocket = require('ws');
const { ensureSchema, newMember, realtimeRouted } = require('./support');

// A bound for what must arrive, long enough for a loaded machine; no case waits it out when all is well.
const limitMs = 20000;
let absent;
const clients = [];

before(async () => {
  if (!(await realtimeRouted())) absent = 'the gateway does not serve /realtime/v1/websocket yet';
  else await ensureSchema();
});

// Closing the sockets is enough: leaving each channel first would wait on channels that never joined.
// The runner's --test-force-exit ends the process after this, whatever timers the client keeps.
after(() => {
  for (const c of clients) c.realtime.disconnect();
});

// The full cases speak the protocol's version 1.0.0 (JSON objects), which the client also offers;
// its default 2.0.0 (JSON arrays) has a case of its own below.
async function member(tag, vsn = '1.0.0') {
  const m = await newMember(tag, { realtime: vsn ? { transport: WebSocket, vsn } : { transport: WebSocket } });
  clients.push(m.client);
  return m;
}

// Resolves with the first value pushed that passes `accept`; fails after the bound.
function inbox(label) {
  const seen = [];
  const waiters = [];
  return {
    seen,
    push(v) {
      seen.push(v);
      for (const w of [...waiters]) if (w.accept(v)) w.resolve(v);
    },
    next(accept = () => true) {
      const hit = seen.find(accept);
      if (hit !== undefined) return Promise.resolve(hit);
      return new Promise((resolve, reject) => {
        const w = { accept, resolve: (v) => { clearTimeout(timer); waiters.splice(waiters.indexOf(w), 1); resolve(v); } };
        const timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(w), 1);
          reject(new Error(`${label}: nothing arrived within ${limitMs} ms; seen ${JSON.stringify(seen)}`));
        }, limitMs);
        waiters.push(w);
      });
    },
  };
}

function subscribed(channel, bound = limitMs) {
  return new Promise((resolve, reject) => {
    channel.subscribe((status, err) => {
      if (status === 'SUBSCRIBED') resolve();
      else if (status !== 'CLOSED') reject(new Error(`channel ${channel.topic}: ${status} ${err ? err.message : ''}`));
    }, bound);
  });
}

const topic = (tag) => `conformance-${tag}-${crypto.randomBytes(4).toString('hex')}`;

test('row changes made through REST reach the subscriber, and only those it may see', async (t) => {
  if (absent) return t.skip(absent);
  const [owner, stranger] = await Promise.all([member('rt-a'), member('rt-b')]);
  const lists = await owner.client.from('conformance_lists').insert({ title: 'Live' }).select().single();
  const quiet = await owner.client.from('conformance_lists').insert({ title: 'Quiet' }).select().single();
  const theirList = await stranger.client.from('conformance_lists').insert({ title: 'Theirs' }).select().single();
  for (const r of [lists, quiet, theirList]) assert.equal(r.error, null);
  const listId = lists.data.id;

  const mine = inbox('owner, filtered');
  const deletions = inbox('owner, deletions');
  const theirs = inbox('stranger');
  const table = { schema: 'public', table: 'conformance_items' };
  const filter = `list_id=eq.${listId}`;
  // Deletions announce only the key, so a filter on another column cannot apply to them.
  await Promise.all([
    subscribed(owner.client.channel(topic('rows'))
      .on('postgres_changes', { ...table, event: 'INSERT', filter }, (p) => mine.push(p))
      .on('postgres_changes', { ...table, event: 'UPDATE', filter }, (p) => mine.push(p))
      .on('postgres_changes', { ...table, event: 'DELETE' }, (p) => deletions.push(p))),
    subscribed(stranger.client.channel(topic('rows')).on('postgres_changes', { ...table, event: '*' }, (p) => theirs.push(p))),
  ]);

  const items = owner.client.from('conformance_items');
  // A row of the other list first: had the filter let it through, it would arrive first.
  assert.equal((await items.insert({ list_id: quiet.data.id, name: 'quiet mop' })).error, null);
  const row = await items.insert({ list_id: listId, name: 'live sponge', qty: 2 }).select().single();
  assert.equal(row.error, null);
  const inserted = await mine.next((p) => p.eventType === 'INSERT');
  assert.equal(inserted.schema, 'public');
  assert.equal(inserted.table, 'conformance_items');
  assert.deepEqual(inserted.new, row.data);
  assert.ok(inserted.commit_timestamp);
  assert.equal(mine.seen.length, 1, 'the filter let a row of another list through');

  assert.equal((await items.update({ qty: 3 }).eq('id', row.data.id)).error, null);
  const updated = await mine.next((p) => p.eventType === 'UPDATE');
  assert.equal(updated.new.qty, 3);
  assert.equal(updated.old.id, row.data.id);
  assert.equal((await items.delete().eq('id', row.data.id)).error, null);
  const deleted = await deletions.next();
  assert.equal(deleted.eventType, 'DELETE');
  assert.equal(deleted.old.id, row.data.id);

  // The stranger's own row comes after the owner's changes: had any of those leaked, it would
  // have arrived first.
  const own = await stranger.client.from('conformance_items').insert({ list_id: theirList.data.id, name: 'their mop' })
    .select().single();
  assert.equal(own.error, null);
  await theirs.next((p) => p.eventType === 'INSERT' && p.new.id === own.data.id);
  assert.deepEqual(theirs.seen.map((p) => p.new.name), ['their mop']);
});

test('presence tracked by one client is seen by another, and its leave too', async (t) => {
  if (absent) return t.skip(absent);
  const [a, b] = await Promise.all([member('pr-a'), member('pr-b')]);
  // A signed-in member is present under their own id, whatever key the client asks for.
  const alice = a.user.id;
  const room = topic('room');
  const events = inbox('watcher');
  const tracker = a.client.channel(room, { config: { presence: { key: 'alice' } } });
  const watcher = b.client.channel(room, { config: { presence: { key: 'bob' } } })
    .on('presence', { event: 'sync' }, () => events.push({ sync: Object.keys(watcher.presenceState()).sort() }))
    .on('presence', { event: 'join' }, ({ key, newPresences }) => events.push({ join: key, newPresences }))
    .on('presence', { event: 'leave' }, ({ key }) => events.push({ leave: key }));
  await Promise.all([subscribed(tracker), subscribed(watcher)]);

  assert.equal(await tracker.track({ status: 'cleaning', room: 4 }), 'ok');
  const joined = await events.next((e) => e.join === alice);
  assert.equal(joined.newPresences[0].status, 'cleaning');
  assert.equal(joined.newPresences[0].room, 4);
  await events.next((e) => e.sync && e.sync.includes(alice));
  assert.deepEqual(watcher.presenceState()[alice].map((p) => p.status), ['cleaning']);
  assert.equal(watcher.presenceState().alice, undefined, 'a member showed up under a key of their choosing');

  assert.equal(await tracker.untrack(), 'ok');
  await events.next((e) => e.leave === alice);
  assert.equal(watcher.presenceState()[alice], undefined);
});

test("the client's default protocol version joins a channel and sees its own presence", async (t) => {
  if (absent) return t.skip(absent);
  const m = await member('rt-v2', null);
  assert.equal(m.client.realtime.vsn, '2.0.0');
  const syncs = inbox('default version');
  const channel = m.client.channel(topic('v2'), { config: { presence: { key: 'self' } } })
    .on('presence', { event: 'sync' }, () => syncs.push(Object.keys(channel.presenceState())));
  await subscribed(channel);
  assert.equal(await channel.track({ v: 2 }), 'ok');
  await syncs.next((keys) => keys.includes(m.user.id));
});
