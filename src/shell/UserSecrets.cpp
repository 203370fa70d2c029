/*
 * Encrypts and decrypts byte arrays under one random key per user, held in a file beside the
 * settings. Both directions fetch that key through the same helper, which reads the file again on
 * each call; only encryption may create it. Failures come back as an empty optional without a
 * cause, so a caller cannot tell a missing key from a damaged blob.
 */
#include "UserSecrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace vesk {

namespace {

constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

auto uc(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}
auto uc(char* p)
{
    return reinterpret_cast<unsigned char*>(p);
}

std::optional<QByteArray> readKey(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asks for one byte more than a key holds: a longer file yields 33 bytes and is refused, where
    // reading 32 would accept its beginning.
    const QByteArray key = f.read(KeySize + 1);
    if (key.size() != KeySize)
        return std::nullopt;
    return key;
}

// Writes a fresh key to `path`: to a private temporary file first, then
// linked into place so that two programs starting together agree on one key.
std::optional<QByteArray> makeKey(const QString& path)
{
    QByteArray key(KeySize, Qt::Uninitialized);
    if (RAND_bytes(uc(key.data()), KeySize) != 1)
        return std::nullopt;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return std::nullopt;
    // The process id keeps programs apart; the name stays in the target's directory because link
    // and rename do not cross file systems.
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".%1.tmp").arg(::getpid()));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    // Flushed before it gets its final name, so that name is not given to bytes still waiting to
    // reach the disk.
    const bool written = ::write(fd, key.constData(), KeySize) == KeySize && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray target = QFile::encodeName(path);
    bool placed = false;
    if (written) {
        // link fails with EEXIST instead of replacing a file, so a usable key made meanwhile by
        // another program stays and is read back below.
        placed = ::link(tmp.constData(), target.constData()) == 0;
        if (!placed && errno == EEXIST && !readKey(path))
            placed = ::rename(tmp.constData(), target.constData()) == 0; // replace an unusable key
    }
    ::unlink(tmp.constData());
    if (!placed)
        return readKey(path); // another program made it first
    return key;
}

std::optional<QByteArray> userKey(bool create)
{
    const QString path = UserSecretKeyFile();
    if (auto key = readKey(path))
        return key;
    // Decryption passes false: a new key could not open a blob made under an earlier one.
    return create ? makeKey(path) : std::nullopt;
}

} // namespace

QString UserSecretKeyFile()
{
    const QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zel"), QStringLiteral("Vesk"));
    return QFileInfo(s.fileName()).absolutePath() + QStringLiteral("/Vesk.userkey");
}

std::optional<QByteArray> ProtectForUser(const QByteArray& plain)
{
    const auto key = userKey(true);
    if (!key)
        return std::nullopt;
    // GCM ciphertext is as long as its plaintext: 5 bytes in give 12 + 5 + 16 = 33 out, and empty
    // input gives 28.
    QByteArray out(NonceSize + plain.size() + TagSize, Qt::Uninitialized);
    char* nonce = out.data();
    char* cipher = nonce + NonceSize;
    // A fresh nonce per call is essential, since GCM loses its protection when a nonce repeats
    // under the same key.
    if (RAND_bytes(uc(nonce), NonceSize) != 1)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, uc(key->constData()), uc(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), uc(cipher), &len, uc(plain.constData()), int(plain.size())) != 1)
        return std::nullopt;
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), uc(cipher + total), &len) != 1)
        return std::nullopt;
    total += len;
    if (total != plain.size() || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, cipher + total) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> UnprotectForUser(const QByteArray& blob)
{
    if (blob.size() < NonceSize + TagSize)
        return std::nullopt;
    const auto key = userKey(false);
    if (!key)
        return std::nullopt;
    const int cipherSize = int(blob.size()) - NonceSize - TagSize;
    const char* nonce = blob.constData();
    const char* cipher = nonce + NonceSize;
    // A copy, because the OpenSSL control call below takes a non-const pointer.
    QByteArray tag = blob.right(TagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, uc(key->constData()), uc(nonce)) != 1
        || EVP_DecryptUpdate(ctx.get(), uc(plain.data()), &len, uc(cipher), cipherSize) != 1)
        return std::nullopt;
    int total = len;
    // The tag must be set before the final call, which checks it. Until that succeeds the bytes in
    // plain are unverified and must not be returned.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), uc(plain.data() + total), &len) != 1)
        return std::nullopt; // wrong key or altered blob
    total += len;
    plain.truncate(total);
    return plain;
}

} // namespace vesk
