#pragma once
// Bytes protected for the current user, in place of the per-user data
// protection of Windows: AES-256-GCM under a key of 32 random bytes kept in
// a file only the user can read (mode 0600), beside the user's settings and
// made on first use. A protected blob is nonce (12) + ciphertext + tag (16).

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

// Nothing when the key cannot be read or made.
std::optional<QByteArray> ProtectForUser(const QByteArray& plain);
// Nothing when the blob was not protected with this user's key or was
// altered.
std::optional<QByteArray> UnprotectForUser(const QByteArray& blob);
// The key file's path.
QString UserSecretKeyFile();

} // namespace vesk
