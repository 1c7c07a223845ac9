'use strict';
// The storage API through the standard client: upload, download, signed links, list and remove.
const { test, before } = require('node:test');
const assert = require('node:assert/strict');
const { ensureSchema, newMember, routed } = require('./support');

const bucket = 'conformance';
let absent; // why the cases skip, when the gateway has no storage yet
let owner;
let other;

before(async () => {
  if (!(await routed('GET', '/storage/v1/bucket'))) {
    absent = 'the gateway does not serve /storage/v1/ yet';
    return;
  }
  await ensureSchema();
  [owner, other] = await Promise.all([newMember('files-a'), newMember('files-b')]);
});

const folder = () => owner.user.id;
const text = async (blob) => Buffer.from(await blob.arrayBuffer()).toString('utf8');

test('upload, download, replace only when asked, and a stranger cannot read', async (t) => {
  if (absent) return t.skip(absent);
  const files = owner.client.storage.from(bucket);
  const key = `${folder()}/notes/day one.txt`;

  const up = await files.upload(key, 'first version', { contentType: 'text/plain' });
  assert.equal(up.error, null);
  assert.equal(up.data.path, key);
  assert.equal(up.data.fullPath, `${bucket}/${key}`);

  const down = await files.download(key);
  assert.equal(down.error, null);
  assert.equal(await text(down.data), 'first version');
  assert.match(down.data.type, /^text\/plain/);

  const clash = await files.upload(key, 'second version', { contentType: 'text/plain' });
  assert.ok(clash.error, 'an upload over an existing object went through without upsert');
  assert.equal(String(clash.error.statusCode), '409');

  const replaced = await files.upload(key, 'second version', { contentType: 'text/plain', upsert: true });
  assert.equal(replaced.error, null);
  assert.equal(await text((await files.download(key)).data), 'second version');

  const theirs = await other.client.storage.from(bucket).download(key);
  assert.equal(theirs.data, null);
  assert.ok(theirs.error, 'another member downloaded a private object');

  const elsewhere = await files.upload(`${other.user.id}/planted.txt`, 'x', { contentType: 'text/plain' });
  assert.ok(elsewhere.error, "an upload into another member's folder went through");
});

test('a signed link serves the object without credentials until it is tampered with', async (t) => {
  if (absent) return t.skip(absent);
  const files = owner.client.storage.from(bucket);
  const key = `${folder()}/signed.bin`;
  const bytes = Buffer.from([0, 1, 2, 250, 255, 10, 13]);
  assert.equal((await files.upload(key, bytes, { contentType: 'application/octet-stream' })).error, null);

  const signed = await files.createSignedUrl(key, 60);
  assert.equal(signed.error, null);
  const url = new URL(signed.data.signedUrl);
  assert.ok(url.searchParams.get('token'));
  const res = await fetch(url);
  assert.equal(res.status, 200);
  assert.deepEqual(Buffer.from(await res.arrayBuffer()), bytes);

  url.searchParams.set('token', `${url.searchParams.get('token')}x`);
  const tampered = await fetch(url);
  assert.ok(tampered.status >= 400 && tampered.status < 500, `a tampered link answered ${tampered.status}`);

  const missing = await files.createSignedUrl(`${folder()}/nothing-here.txt`, 60);
  assert.ok(missing.error, 'a link was signed for an object that does not exist');

  const many = await files.createSignedUrls([key, `${folder()}/nothing-here.txt`], 60);
  assert.equal(many.error, null);
  assert.equal(many.data.length, 2);
  assert.ok(many.data[0].signedUrl && !many.data[0].error);
  assert.ok(many.data[1].error);
});

test('list shows one folder level; remove deletes and reports what it removed', async (t) => {
  if (absent) return t.skip(absent);
  const files = owner.client.storage.from(bucket);
  const base = `${folder()}/list`;
  for (const name of ['b.txt', 'a.txt', 'deeper/c.txt']) {
    assert.equal((await files.upload(`${base}/${name}`, name, { contentType: 'text/plain' })).error, null);
  }

  const listed = await files.list(base);
  assert.equal(listed.error, null);
  assert.deepEqual(listed.data.map((e) => e.name), ['a.txt', 'b.txt', 'deeper']);
  assert.equal(listed.data[0].metadata.size, 5);
  assert.equal(listed.data[2].id, null, 'a folder entry has no id');

  const paged = await files.list(base, { limit: 1, offset: 1, sortBy: { column: 'name', order: 'desc' } });
  assert.deepEqual(paged.data.map((e) => e.name), ['b.txt']);
  const searched = await files.list(base, { search: 'a' });
  assert.deepEqual(searched.data.map((e) => e.name), ['a.txt']);

  const removed = await files.remove([`${base}/a.txt`, `${base}/deeper/c.txt`, `${base}/never.txt`]);
  assert.equal(removed.error, null);
  assert.deepEqual(removed.data.map((o) => o.name).sort(), [`${base}/a.txt`, `${base}/deeper/c.txt`]);
  assert.deepEqual((await files.list(base)).data.map((e) => e.name), ['b.txt']);
  const gone = await files.download(`${base}/a.txt`);
  assert.ok(gone.error, 'a removed object still downloads');
});
