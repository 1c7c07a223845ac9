'use strict';
// The auth service through the standard client: password accounts, sessions and one-time codes.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { anonClient, newMember, uniqueEmail, mailboxCode } = require('./support');

test('sign-up, password sign-in and the user behind a session', async () => {
  const member = await newMember('auth');
  assert.equal(member.user.email, member.email);
  assert.equal(member.session.user.id, member.user.id);
  assert.ok(member.session.access_token && member.session.refresh_token);
  assert.equal(member.session.token_type, 'bearer');
  assert.ok(member.session.expires_at > Date.now() / 1000);

  const client = anonClient();
  const wrong = await client.auth.signInWithPassword({ email: member.email, password: `${member.password}x` });
  assert.equal(wrong.data.session, null);
  assert.equal(wrong.error?.status, 400);
  assert.equal(wrong.error.message, 'Invalid login credentials');

  const again = await client.auth.signUp({ email: member.email, password: 'Another-pass-123' });
  assert.ok(again.error || !again.data.session, 'a second sign-up for a taken address must not open a session');

  const signedIn = await client.auth.signInWithPassword({ email: member.email.toUpperCase(), password: member.password });
  assert.equal(signedIn.error, null);
  assert.equal(signedIn.data.user.id, member.user.id);

  const me = await client.auth.getUser();
  assert.equal(me.error, null);
  assert.equal(me.data.user.id, member.user.id);
  assert.equal(me.data.user.email, member.email);

  const bogus = await client.auth.getUser('not-a-token');
  assert.equal(bogus.data.user, null);
  assert.ok(bogus.error?.status >= 400 && bogus.error.status < 500);
});

test('user metadata update, refresh and sign-out', async () => {
  const { client, user, session } = await newMember('meta');
  const events = [];
  client.auth.onAuthStateChange((event) => events.push(event));

  const updated = await client.auth.updateUser({ data: { full_name: 'Ada Clean', shift: 2 } });
  assert.equal(updated.error, null);
  assert.equal(updated.data.user.user_metadata.full_name, 'Ada Clean');
  assert.equal(updated.data.user.user_metadata.shift, 2);
  const reread = await client.auth.getUser();
  assert.equal(reread.data.user.user_metadata.full_name, 'Ada Clean');

  const refreshed = await client.auth.refreshSession();
  assert.equal(refreshed.error, null);
  assert.equal(refreshed.data.user.id, user.id);
  assert.notEqual(refreshed.data.session.refresh_token, session.refresh_token);
  assert.equal(refreshed.data.session.user.user_metadata.full_name, 'Ada Clean');
  const withNewToken = await anonClient().auth.getUser(refreshed.data.session.access_token);
  assert.equal(withNewToken.data.user?.id, user.id);

  const latest = refreshed.data.session.refresh_token;
  const out = await client.auth.signOut();
  assert.equal(out.error, null);
  const { data: { session: none } } = await client.auth.getSession();
  assert.equal(none, null);
  // Signing out ends the session on the server too: its refresh token is dead.
  const dead = await anonClient().auth.refreshSession({ refresh_token: latest });
  assert.equal(dead.data.session, null);
  assert.ok(dead.error, 'a refresh token of a signed-out session still worked');

  assert.deepEqual(events.filter((e) => e !== 'INITIAL_SESSION'), ['USER_UPDATED', 'TOKEN_REFRESHED', 'SIGNED_OUT']);
});

test('one-time code by e-mail, read from the mailbox, opens a session', async () => {
  const client = anonClient();
  const email = uniqueEmail('otp');
  const since = Math.floor(Date.now() / 1000) - 1;
  const sent = await client.auth.signInWithOtp({ email, options: { shouldCreateUser: true } });
  assert.equal(sent.error, null);
  const message = mailboxCode(email, since);
  assert.match(message.code, /^\d{6}$/);

  const wrongCode = message.code === '000000' ? '111111' : '000000';
  const wrong = await client.auth.verifyOtp({ email, token: wrongCode, type: 'email' });
  assert.equal(wrong.data.session, null);
  assert.ok(wrong.error?.status >= 400 && wrong.error.status < 500);

  const verified = await client.auth.verifyOtp({ email, token: message.code, type: 'email' });
  assert.equal(verified.error, null);
  assert.equal(verified.data.user.email, email);
  assert.ok(verified.data.session.access_token);
  const me = await client.auth.getUser();
  assert.equal(me.data.user.id, verified.data.user.id);

  const reused = await anonClient().auth.verifyOtp({ email, token: message.code, type: 'email' });
  assert.ok(reused.error, 'a used code worked a second time');

  // An address without an account is answered as one with an account, and gets neither code nor account.
  const unknown = uniqueEmail('otp-none');
  const noCreate = await anonClient().auth.signInWithOtp({ email: unknown, options: { shouldCreateUser: false } });
  assert.equal(noCreate.error, null, 'the answer tells an unknown address from a known one');
  assert.throws(() => mailboxCode(unknown, since), /no mail/);
});

// The client takes the code from the body's "code" only when the answer names its API version.
test('auth refusals carry their error codes', async () => {
  const member = await newMember('codes');
  const client = anonClient();
  const cases = [
    ['wrong password', () => client.auth.signInWithPassword({ email: member.email, password: 'Wrong-pass-1' }), 400, 'invalid_credentials'],
    ['taken address', () => client.auth.signUp({ email: member.email, password: 'Another-pass-1' }), 422, 'user_already_exists'],
    ['short password', () => client.auth.signUp({ email: uniqueEmail('weak'), password: 'abc' }), 422, 'weak_password'],
    ['wrong code', () => client.auth.verifyOtp({ email: member.email, token: '000000', type: 'email' }), 403, 'otp_expired'],
  ];
  for (const [label, call, status, code] of cases) {
    const { error } = await call();
    assert.equal(error?.status, status, label);
    assert.equal(error.code, code, label);
  }
});
