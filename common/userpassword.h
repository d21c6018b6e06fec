#pragma once
// The stored form of a user's password (Login_User.PassWord), shared by the
// login, the users editor and the password change.
//
// The stored text is "pbkdf2-sha256$<iterations>$<salt>$<hash>": PBKDF2 with
// HMAC-SHA256 over the password text (UTF-8), a random 16-byte salt and a
// 32-byte key, salt and key in base64. Any stored value without that prefix
// is a plain password left by an older database.
//
// The text that is hashed or compared is always the typed text trimmed of
// spaces and lower-cased (NormalizedPassword).

#include <QString>

namespace UserPassword {

// The typed text as it is hashed: spaces trimmed, lower-cased.
QString NormalizedPassword(const QString &typed);

// The stored form of a typed password (normalised first), with a new salt.
QString StoredForm(const QString &typed);

// True when `stored` is a hash in the format above (not a legacy plain value).
bool IsHashed(const QString &stored);

// True when the typed text opens the stored value: a hash must be the hash
// of the normalised text; a legacy plain value, trimmed, must equal the
// normalised text.
bool Accepts(const QString &stored, const QString &typed);

} // namespace UserPassword
