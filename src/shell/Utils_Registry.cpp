/*
 * Maps registry-style paths and typed values onto QSettings, whose files hold text. A path is
 * split into organisation, application and group; value names are escaped and values tagged before
 * they are stored, and the readers undo both. The user-config routines open a new QSettings for
 * each access, under the key named by RegistryPrefix, which must be set first. Secrets take the
 * same string route, with encryption and Base64 added in front.
 */
#include "Utils_Registry.h"

#include "Ravav32.h"
#include "UserSecrets.h"

#include <QSettings>

namespace vesk {

QString RegistryPrefix;

namespace {

// A registry DWORD. A QSettings file keeps only texts, so integers carry the
// tag regedit uses for them; a string that happens to begin with a tag is
// written behind "sz:" so that it never reads as a number.
const QLatin1String kDword("dword:");
const QLatin1String kString("sz:");

// Adds one tag that decodeString takes off again: "dword:5" is stored as "sz:dword:5", and "sz:x"
// as "sz:sz:x". Other text is stored unchanged.
QString encodeString(const QString& value)
{
    if (value.startsWith(kDword) || value.startsWith(kString))
        return kString + value;
    return value;
}

// The stored text as a string; nothing when it holds another type.
std::optional<QString> decodeString(const QVariant& stored)
{
    // An absent value arrives as an invalid variant and is turned away here too.
    if (stored.metaType().id() != QMetaType::QString)
        return std::nullopt;
    const QString s = stored.toString();
    if (s.startsWith(kDword))
        return std::nullopt;
    if (s.startsWith(kString))
        return s.mid(kString.size());
    return s;
}

std::optional<quint32> decodeDword(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::QString)
        return std::nullopt;
    const QString s = stored.toString();
    if (!s.startsWith(kDword))
        return std::nullopt;
    bool ok = false;
    // The digits are hexadecimal: "dword:0000000a" gives 10. Bad digits or a number beyond 32 bits
    // give nothing.
    const quint32 v = s.mid(kDword.size()).toUInt(&ok, 16);
    return ok ? std::optional<quint32>(v) : std::nullopt;
}

std::unique_ptr<QSettings> openUserConfig()
{
    if (RegistryPrefix.isEmpty())
        throw Failure(QStringLiteral("RegistryPrefix is not defined (LIB\\Utils_Registry.pas)"));
    return OpenRegistryKey(RegistryPrefix + QStringLiteral("\\userconfig"));
}

QVariant readValue(const QString& name)
{
    // The store is null when RegistryPrefix is not a valid key path; reads then find nothing and
    // writeValue does nothing.
    const auto s = openUserConfig();
    return s ? s->value(EncodeRegistryValueName(name)) : QVariant();
}

void writeValue(const QString& name, const QString& stored)
{
    if (const auto s = openUserConfig())
        s->setValue(EncodeRegistryValueName(name), stored);
}

struct KeyPath {
    QString organisation;
    QString application;
    QString group; // with "/" separators
};

std::optional<KeyPath> parseKeyPath(const QString& path)
{
    // Empty parts are skipped, so doubled or trailing backslashes do not matter.
    // "Software\A\B\C\D" gives organisation A, application B and group "C/D"; with only
    // "Software\A" the application stays empty, which QSettings takes as organisation-wide.
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.at(0).compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    KeyPath k;
    k.organisation = parts.at(1);
    if (parts.size() > 2)
        k.application = parts.at(2);
    if (parts.size() > 3)
        k.group = parts.mid(3).join(QLatin1Char('/'));
    return k;
}

std::unique_ptr<QSettings> settingsFor(const KeyPath& k)
{
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, k.organisation, k.application);
    // The organisation's own values (ChezTavrin) are not the program's.
    s->setFallbacksEnabled(false);
    return s;
}

} // namespace

QString EncodeRegistryValueName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    // One pass over the original characters, so the "%" of an escape just added is not escaped
    // again.
    for (const QChar c : name) {
        switch (c.unicode()) {
        case u'%': out += QLatin1String("%25"); break;
        case u'/': out += QLatin1String("%2F"); break;
        case u'\\': out += QLatin1String("%5C"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString DecodeRegistryValueName(const QString& key)
{
    QString out = key;
    out.replace(QLatin1String("%2F"), QLatin1String("/"), Qt::CaseInsensitive);
    out.replace(QLatin1String("%5C"), QLatin1String("\\"), Qt::CaseInsensitive);
    // "%25" must come last. The name "a%2Fb" is stored as "a%252Fb"; undoing "%25" first would
    // expose a "%2F" and end in "a/b".
    out.replace(QLatin1String("%25"), QLatin1String("%"));
    return out;
}

std::unique_ptr<QSettings> OpenRegistryKey(const QString& path)
{
    const auto k = parseKeyPath(path);
    if (!k)
        return nullptr;
    auto s = settingsFor(*k);
    // The group stays open in the returned object, so the caller's keys are relative to it.
    if (!k->group.isEmpty())
        s->beginGroup(k->group);
    return s;
}

bool UserConfigValueExists(const QString& name)
{
    const auto s = openUserConfig();
    return s && s->contains(EncodeRegistryValueName(name));
}

QString ReadUserConfigString(const QString& name)
{
    return decodeString(readValue(name)).value_or(QString());
}

void WriteUserConfigString(const QString& name, const QString& value)
{
    writeValue(name, encodeString(value));
}

bool ReadUserConfigBool(const QString& name)
{
    return decodeDword(readValue(name)).value_or(0) != 0;
}

void WriteUserConfigBool(const QString& name, bool value)
{
    // Eight hexadecimal digits padded with zeros: true is stored as "dword:00000001".
    writeValue(name, kDword + QStringLiteral("%1").arg(value ? 1 : 0, 8, 16, QLatin1Char('0')));
}

QString ReadUserConfigSecret(const QString& name)
{
    const QString stored = ReadUserConfigString(name);
    if (stored.isEmpty())
        return stored;
    // Strict decoding rejects text that is not Base64. Plain text that happens to decode still
    // fails the length or tag check in UnprotectForUser, and so reaches the last return unchanged.
    const auto blob = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (blob) {
        if (const auto plain = UnprotectForUser(*blob))
            return QString::fromUtf8(*plain);
    }
    return stored;
}

void WriteUserConfigSecret(const QString& name, const QString& value)
{
    // When protection fails, the value stored before stays in place.
    if (const auto blob = ProtectForUser(value.toUtf8()))
        WriteUserConfigString(name, QString::fromLatin1(blob->toBase64()));
}

void DeleteRegistryKey(const QString& path)
{
    const auto k = parseKeyPath(path);
    if (!k)
        return;
    auto s = settingsFor(*k);
    if (k->group.isEmpty())
        s->clear();
    else
        s->remove(k->group);
    // Writes the removal out now instead of leaving it to the event loop or the destructor.
    s->sync();
}

} // namespace vesk
