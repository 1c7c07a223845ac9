'use strict';
// The table API through the standard client: reads, filters, paging, single rows, writes, procedures.
const { test, before } = require('node:test');
const assert = require('node:assert/strict');
const { anonClient, ensureSchema, newMember } = require('./support');

let owner; // a member with one list of items
let other; // a member who must see none of it
let listId;
const items = [
  { name: 'sponge', qty: 3 },
  { name: 'Bleach', qty: 1 },
  { name: 'mop', qty: 5 },
  { name: 'Glass cleaner', qty: 2 },
  { name: 'bucket', qty: 4 },
  { name: 'Wax, floor', qty: 1 },
];
const names = (rows) => rows.map((r) => r.name).sort();

before(async () => {
  await ensureSchema();
  [owner, other] = await Promise.all([newMember('rest-a'), newMember('rest-b')]);
  const list = await owner.client.from('conformance_lists').insert({ title: 'Kitchen' }).select().single();
  assert.equal(list.error, null);
  listId = list.data.id;
  // One row per request: several rows in one body are a case of their own below.
  for (const item of items) {
    const added = await owner.client.from('conformance_items').insert({ ...item, list_id: listId });
    assert.equal(added.error, null);
  }
});

test('select embeds related rows both ways', async () => {
  const one = await owner.client.from('conformance_lists').select('id, title, conformance_items(name, qty)')
    .eq('id', listId).single();
  assert.equal(one.error, null);
  assert.equal(one.data.title, 'Kitchen');
  assert.deepEqual(names(one.data.conformance_items), names(items));

  const many = await owner.client.from('conformance_items').select('name, list:conformance_lists(title)')
    .eq('list_id', listId).eq('name', 'mop');
  assert.equal(many.error, null);
  assert.deepEqual(many.data, [{ name: 'mop', list: { title: 'Kitchen' } }]);
});

test('filters eq, in, or and ilike pick the right rows', async () => {
  const cases = [
    ['eq', (q) => q.eq('name', 'mop'), ['mop']],
    ['in with an unknown value', (q) => q.in('name', ['sponge', 'bucket', 'absent']), ['bucket', 'sponge']],
    ['in with a comma inside a value', (q) => q.in('name', ['Wax, floor', 'mop']), ['Wax, floor', 'mop']],
    ['or', (q) => q.or('qty.gte.5,name.eq.sponge'), ['mop', 'sponge']],
    ['or with ilike and a wildcard', (q) => q.or('name.ilike.*BL*,qty.eq.4'), ['Bleach', 'bucket']],
    ['ilike ignores case', (q) => q.ilike('name', '%CLEAN%'), ['Glass cleaner']],
    ['not', (q) => q.not('qty', 'gte', 3), ['Bleach', 'Glass cleaner', 'Wax, floor']],
    ['filters combine with and', (q) => q.ilike('name', '%o%').lt('qty', 5), ['Wax, floor', 'sponge']],
  ];
  for (const [label, apply, expected] of cases) {
    const { data, error } = await apply(owner.client.from('conformance_items').select('name').eq('list_id', listId));
    assert.equal(error, null, label);
    assert.deepEqual(names(data), [...expected].sort(), label);
  }
});

test('order, range and an exact count', async () => {
  const { data, error, count } = await owner.client.from('conformance_items')
    .select('name, qty', { count: 'exact' }).eq('list_id', listId)
    .order('qty', { ascending: false }).order('name').range(1, 3);
  assert.equal(error, null);
  assert.equal(count, items.length);
  assert.deepEqual(data.map((r) => r.name), ['bucket', 'sponge', 'Glass cleaner']);

  const head = await owner.client.from('conformance_items').select('*', { count: 'exact', head: true })
    .eq('list_id', listId).gt('qty', 2);
  assert.equal(head.error, null);
  assert.equal(head.count, 3);
});

test('single wants exactly one row; maybeSingle allows none', async () => {
  const none = await owner.client.from('conformance_items').select('name').eq('name', 'absent').single();
  assert.equal(none.data, null);
  assert.equal(none.error?.code, 'PGRST116');
  assert.equal(none.status, 406);
  assert.equal(typeof none.error.message, 'string');

  const several = await owner.client.from('conformance_items').select('name').eq('list_id', listId).single();
  assert.equal(several.error?.code, 'PGRST116');

  const maybe = await owner.client.from('conformance_items').select('name').eq('name', 'absent').maybeSingle();
  assert.equal(maybe.error, null);
  assert.equal(maybe.data, null);
});

test('insert, upsert, update and delete return the rows they touched', async () => {
  const db = owner.client.from('conformance_items');
  const quiet = await db.insert({ list_id: listId, name: 'rag' });
  assert.deepEqual([quiet.error, quiet.data, quiet.status], [null, null, 201], 'an insert without select returns no rows');
  assert.equal((await db.delete().eq('list_id', listId).eq('name', 'rag')).status, 204);

  const inserted = await db.insert({ list_id: listId, name: 'cloth', qty: 2 }).select('id, name, qty, user_id').single();
  assert.equal(inserted.error, null);
  assert.equal(inserted.data.user_id, owner.user.id, 'the default names the caller');

  const upserted = await db.upsert({ list_id: listId, name: 'cloth', qty: 7 }, { onConflict: 'list_id,name' })
    .select('id, name, qty').single();
  assert.equal(upserted.error, null);
  assert.equal(upserted.data.id, inserted.data.id, 'the conflicting row was updated, not duplicated');
  assert.equal(upserted.data.qty, 7);
  const fresh = await db.upsert({ list_id: listId, name: 'gloves', qty: 1 }, { onConflict: 'list_id,name' }).select('name');
  assert.equal(fresh.error, null);
  assert.deepEqual(fresh.data, [{ name: 'gloves' }]);

  const ignored = await db.upsert({ list_id: listId, name: 'gloves', qty: 99 },
    { onConflict: 'list_id,name', ignoreDuplicates: true }).select();
  assert.equal(ignored.error, null);
  assert.deepEqual(ignored.data, []);

  const updated = await db.update({ note: 'under the sink' }).eq('list_id', listId).in('name', ['cloth', 'gloves'])
    .select('name, note');
  assert.equal(updated.error, null);
  assert.deepEqual(names(updated.data), ['cloth', 'gloves']);
  assert.ok(updated.data.every((r) => r.note === 'under the sink'));

  const deleted = await db.delete().eq('list_id', listId).in('name', ['cloth', 'gloves']).select('name');
  assert.equal(deleted.error, null);
  assert.deepEqual(names(deleted.data), ['cloth', 'gloves']);
  const left = await db.select('id', { count: 'exact', head: true }).eq('list_id', listId);
  assert.equal(left.count, items.length);
});

// The client names the columns of a multi-row body in a quoted list (columns="a","b").
test('several rows in one insert or upsert', async () => {
  const db = owner.client.from('conformance_items');
  const inserted = await db.insert([{ list_id: listId, name: 'tray', qty: 1 }, { list_id: listId, name: 'brush', qty: 1 }])
    .select('name, qty');
  assert.equal(inserted.error, null);
  assert.deepEqual(inserted.data.map((r) => [r.name, r.qty]).sort(), [['brush', 1], ['tray', 1]]);
  const upserted = await db.upsert([{ list_id: listId, name: 'tray', qty: 6 }, { list_id: listId, name: 'pail', qty: 2 }],
    { onConflict: 'list_id,name' }).select('name, qty');
  assert.equal(upserted.error, null);
  assert.deepEqual(upserted.data.map((r) => [r.name, r.qty]).sort(), [['pail', 2], ['tray', 6]]);
  const gone = await db.delete().eq('list_id', listId).in('name', ['tray', 'brush', 'pail']).select('name');
  assert.equal(gone.data.length, 3);
});

test('a write that breaks a constraint comes back as the database error', async () => {
  const dup = await owner.client.from('conformance_items').insert({ list_id: listId, name: 'mop' });
  assert.equal(dup.error?.code, '23505');
  assert.equal(dup.status, 409);
});

test('another member sees and changes none of the rows; the anonymous role none at all', async () => {
  const seen = await other.client.from('conformance_items').select('id').eq('list_id', listId);
  assert.equal(seen.error, null);
  assert.deepEqual(seen.data, []);
  const changed = await other.client.from('conformance_items').update({ qty: 0 }).eq('list_id', listId).select();
  assert.equal(changed.error, null);
  assert.deepEqual(changed.data, []);
  const foreign = await other.client.from('conformance_items').insert({ list_id: listId, name: 'x', user_id: owner.user.id });
  assert.equal(foreign.error?.code, '42501');

  const anonymous = await anonClient().from('conformance_items').select('id');
  assert.equal(anonymous.data, null);
  assert.equal(anonymous.error?.code, '42501');
  assert.equal(anonymous.status, 401);
});

test('rpc takes named arguments and surfaces a custom error code', async () => {
  const all = await owner.client.rpc('conformance_total', { p_list: listId });
  assert.equal(all.error, null);
  assert.equal(all.data, items.reduce((s, i) => s + i.qty, 0));

  const some = await owner.client.rpc('conformance_total', { p_min: 3, p_list: listId });
  assert.equal(some.error, null);
  assert.equal(some.data, 12);

  const refused = await owner.client.rpc('conformance_total', { p_list: listId, p_min: -1 });
  assert.equal(refused.data, null);
  assert.equal(refused.error?.code, 'HK002');
  assert.equal(refused.error.message, 'Minimum must not be negative');
  assert.equal(refused.error.details, 'p_min was -1');
  assert.equal(refused.error.hint, 'Pass zero or more');

  const missing = await owner.client.rpc('conformance_absent', {});
  assert.equal(missing.error?.code, 'PGRST202');
});
