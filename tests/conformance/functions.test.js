'use strict';
// Server functions through the standard client: an answer, refusals with their bodies, an unknown name.
const { test, before } = require('node:test');
const assert = require('node:assert/strict');
const { FunctionsHttpError } = require('@supabase/supabase-js');
const { anonClient, newMember, routed } = require('./support');

let absent;
let member;

before(async () => {
  if (!(await routed('POST', '/functions/v1/claim-username'))) {
    absent = 'the gateway does not serve /functions/v1/ yet';
    return;
  }
  member = await newMember('fn');
});

async function refusal(error) {
  assert.ok(error instanceof FunctionsHttpError, `expected an HTTP refusal, got ${error}`);
  return { status: error.context.status, body: await error.context.json() };
}

test('claim-username answers in JSON and refuses with a reason the caller can read', async (t) => {
  if (absent) return t.skip(absent);
  const named = await member.client.functions.invoke('claim-username', {
    body: { action: 'set_name', full_name: '  Ada \t Clean ' },
  });
  assert.equal(named.error, null);
  assert.deepEqual(named.data, { full_name: 'Ada Clean' });

  // An account that signs in by e-mail has no username to claim.
  const claimed = await member.client.functions.invoke('claim-username', { body: { username: 'ada.clean' } });
  assert.equal(claimed.data, null);
  assert.deepEqual(await refusal(claimed.error), { status: 400, body: { error: 'has_email' } });

  const anonymous = await anonClient().functions.invoke('claim-username', { body: { username: 'ada.clean' } });
  assert.deepEqual(await refusal(anonymous.error), { status: 401, body: { error: 'Sign in first' } });
});

test('an unknown function is a 404 refusal', async (t) => {
  if (absent) return t.skip(absent);
  const { data, error } = await member.client.functions.invoke('no-such-function', { body: {} });
  assert.equal(data, null);
  const { status } = await refusal(error);
  assert.equal(status, 404);
});
