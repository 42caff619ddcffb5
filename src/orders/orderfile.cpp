/*
 * Reads the order settings, builds and parses order file names, finds order files on disk whatever
 * their letter case, and assembles an order file's text and bytes. TOrderFiles keeps what it finds
 * in m_found: Find probes single spellings until kProbedNumbers numbers have been probed, then
 * list reads the folder once and that serves every later lookup. HeaderLines and ItemLines give
 * text with "\n" line ends, which FileBytes turns into Windows-1251 bytes with CR LF.
 */
#include "orderfile.h"

#include "orders/client.h"
#include "orders/fields.h"
#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/folderlisting.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "platform/tempnames.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace orderfile {

QString OrderDialogFolder()
{
    TIniFile ini(IniPath);
    return inikeys::ReadLocalPath(ini, inikeys::OrderLocalOrdDir).Text();
}

LocalPath OrderFolder()
{
    return OrderFolder(TIniFile(IniPath));
}

LocalPath OrderFolder(const TIniFile& ini)
{
    return inikeys::ReadLocalFolder(ini, inikeys::OrderLocalOrdDir);
}

LocalPath SentFolder()
{
    return SentFolder(TIniFile(IniPath));
}

LocalPath SentFolder(const TIniFile& ini)
{
    return inikeys::ReadLocalFolder(ini, inikeys::OrderLocalOrdArcDir);
}

int CustomerCode()
{
    return CustomerCode(TIniFile(IniPath));
}

int CustomerCode(const TIniFile& ini)
{
    // The leading :: reaches the global CustomerCode that takes the customer record; without it,
    // this namespace's own overloads would hide it.
    return ::CustomerCode(ReadCustomer(ini));
}

bool TryCustomerCode(int& code)
{
    return TryCustomerCode(TIniFile(IniPath), code);
}

bool TryCustomerCode(const TIniFile& ini, int& code)
{
    // Only EConvertError is caught, and code is assigned only on success, so when this returns
    // false code keeps its old value.
    try {
        code = CustomerCode(ini);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

QString FileName(const QString& folder, int customer, int number)
{
    // The folder is put in front as it is, so it must already end in a separator: folder "Ord/",
    // customer 42 and number 7 give "Ord/00042z007.txt".
    return QString::asprintf("%s%05dz%03d.txt", qUtf8Printable(folder), customer, number);
}

int NumberOfFile(const QString& path)
{
    // the folder ends at the last separator, "\\" or this machine's "/"
    const QString name = ExtractFileName(path);
    if (name.size() < 7)
        return 0;
    // a decimal number from the 7th character on, as "%d" reads it
    const QString rest = name.mid(6);
    // Takes leading spaces, an optional sign and ASCII digits: "00042z007.txt" leaves "007.txt"
    // and gives 7. With no digits, or a value out of range, toInt fails and 0 is returned.
    qsizetype i = 0;
    while (i < rest.size() && rest.at(i) == QLatin1Char(' '))
        ++i;
    qsizetype j = i;
    if (j < rest.size() && (rest.at(j) == QLatin1Char('-') || rest.at(j) == QLatin1Char('+')))
        ++j;
    while (j < rest.size() && rest.at(j).isDigit() && rest.at(j).unicode() < 128)
        ++j;
    bool ok = false;
    const int n = rest.mid(i, j - i).toInt(&ok);
    return ok ? n : 0;
}

QMap<int, QString> FilesInFolder(const QString& folder, int customer, int from, int to)
{
    return TOrderFiles(LocalPath(folder), customer).InRange(from, to);
}

namespace {

// How many numbers a TOrderFiles looks up by their names before it reads
// the folder's names instead.
constexpr int kProbedNumbers = 32;

// Whether a file (anything but a folder; a dangling link counts) is at the
// path.
bool fileAt(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    // lstat looks at a link itself; stat then follows it, and a target that cannot be reached, or
    // that is not a folder, counts as a file.
    if (::lstat(p.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return ::stat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode);
    return !S_ISDIR(st.st_mode);
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

TOrderFiles::TOrderFiles(const LocalPath& folder, int customer) : m_folder(folder), m_customer(customer) {}

QString TOrderFiles::Find(int number) const
{
    // Once the folder is listed, m_found holds all of its order files, so a number that is absent
    // has no file and value() returns an empty string.
    if (m_listed)
        return m_found.value(number);
    const auto known = m_found.constFind(number);
    if (known != m_found.cend())
        return *known;
    // m_probed counts distinct probed numbers; when it reaches 32, the 33rd new number lists the
    // folder instead.
    if (m_probed >= kProbedNumbers) {
        list();
        return m_found.value(number);
    }
    ++m_probed;
    const QString name = probe(number);
    m_found.insert(number, name);
    return name;
}

QString TOrderFiles::probe(int number) const
{
    const QString exact = FileName(QString(), m_customer, number);
    if (fileAt(JoinPath(m_folder.Text(), exact)))
        return exact;
    // The other spellings in letter case: only ASCII letters have one in
    // such a name (no other character folds to one of "z", "t", "x").
    QList<qsizetype> letters;
    // The name always has exactly four letters (z, t, x, t), because everything else comes from %d
    // as digits or a sign, so bits 1 to 15 give its 15 other spellings.
    for (qsizetype i = 0; i < exact.size(); ++i)
        if (isAsciiLetter(exact.at(i)))
            letters << i;
    QStringList spellings;
    for (int bits = 1; bits < (1 << letters.size()); ++bits) {
        QString other = exact;
        for (qsizetype k = 0; k < letters.size(); ++k)
            if (bits & (1 << k)) {
                const QChar c = other.at(letters[k]);
                other[letters[k]] = c.isUpper() ? c.toLower() : c.toUpper();
            }
        spellings << other;
    }
    // Code order fixes which of several existing spellings wins, the same rule list() keeps, so a
    // number keeps its name when probing gives way to listing.
    spellings.sort();
    for (const QString& other : std::as_const(spellings))
        if (fileAt(JoinPath(m_folder.Text(), other)))
            return other;
    return QString();
}

void TOrderFiles::list() const
{
    // Probed entries are dropped, because the listing replaces them and leaves m_found complete.
    m_found.clear();
    m_listed = true;
    const QString prefix = QString::asprintf("%05dz", m_customer);
    const QByteArray head = prefix.toLatin1();
    const QString suffix = QStringLiteral(".txt");
    folderlisting::ForEach(m_folder.Text(), [&](const folderlisting::TEntry& e) {
        if (!folderlisting::StartsWithAscii(e.Bytes(), head))
            return;
        const QString name = e.Name();
        if (name.size() <= prefix.size() + suffix.size() || !name.endsWith(suffix, Qt::CaseInsensitive))
            return;
        // the number as "%03d" writes it, and nothing else
        const QString digits = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        // More than 11 characters cannot be an int as %03d writes it (10 digits and a sign).
        if (digits.size() > 11)
            return;
        bool ok = false;
        const int n = digits.toInt(&ok);
        // The round trip rejects spellings that %03d never writes: "0007" reads as 7 but prints as
        // "007". Folders are skipped.
        if (!ok || QString::asprintf("%03d", n) != digits || e.IsFolder())
            return;
        // of names that differ only in letter case, the one FileName gives,
        // else the first in code order
        const auto known = m_found.find(n);
        // If "00042z007.TXT" comes first and "00042Z007.txt" later, the second replaces it because
        // "Z" sorts before "z". Once the FileName spelling is kept, it is never replaced.
        if (known == m_found.end())
            m_found.insert(n, name);
        else if (*known != FileName(QString(), m_customer, n)
                 && (name == FileName(QString(), m_customer, n) || name < *known))
            *known = name;
    });
}

QMap<int, QString> TOrderFiles::InRange(int from, int to) const
{
    QMap<int, QString> files;
    if (from > to)
        return files;
    // Probing is used only when the whole range fits in the probes left, so Find never lists
    // partway through. With no probes used, 1 to 32 is probed but 1 to 33 is listed. The
    // difference is taken in qint64, and the loop breaks at n == to, so extreme bounds cannot
    // overflow.
    if (!m_listed && qint64(to) - qint64(from) < qint64(kProbedNumbers - m_probed)) {
        for (int n = from;; ++n) {
            const QString name = Find(n);
            if (!name.isEmpty())
                files.insert(n, name);
            if (n == to)
                break;
        }
        return files;
    }
    if (!m_listed)
        list();
    for (auto it = m_found.cbegin(); it != m_found.cend(); ++it)
        if (it.key() >= from && it.key() <= to && !it.value().isEmpty())
            files.insert(it.key(), it.value());
    return files;
}

} // namespace orderfile

namespace orderfile {

QString HeaderLines(const TIniFile& ini, int slot, const QString& consignee, int number, int days, QString* alias)
{
    QString text;
    // Seven lines, each starting with "!": buyer, customer, consignee, second client,
    // coefficients, number and date, and contract and version.
    text += QLatin1Char('!') + inikeys::Read(ini, inikeys::ClientBuyer) + QLatin1Char('\n');
    text += QLatin1Char('!') + ReadCustomer(ini, inikeys::OrEmpty(inikeys::ClientCustomer)) + QLatin1Char('\n');
    TClient record;
    record.LoadByCode(ini, consignee);
    text += QLatin1Char('!') + record.IniLine + QLatin1Char('\n');
    if (alias)
        *alias = TClient(record.IniLine).Alias;
    TClient second;
    second.LoadByCode(ini, inikeys::Read(ini, inikeys::SelClientE, slot));
    text += QLatin1Char('!') + second.IniLine + QLatin1Char('\n');
    const auto key = [&](const inikeys::TextKey& k) { return inikeys::Read(ini, k); };
    text += QLatin1Char('!') + key(inikeys::SettingKA) + QLatin1Char(';') + key(inikeys::SettingKB1) + QLatin1Char(';')
            + key(inikeys::OrEmpty(inikeys::SettingKB2)) + QLatin1Char(';') + QString::number(days) + QLatin1Char(';')
            + key(inikeys::SettingKC) + QLatin1Char(';') + key(inikeys::SettingDollarMult) + QLatin1Char(';')
            + key(inikeys::SettingFin) + QLatin1Char('\n');
    text += QLatin1Char('!') + QString::number(number) + QLatin1Char(';') + DateToStr(QDate::currentDate())
            + QLatin1Char('\n');
    text += QLatin1Char('!') + inikeys::Read(ini, inikeys::ClientContract) + QLatin1Char(';')
            + inikeys::Read(ini, inikeys::AsText(inikeys::UpdateVersion)) + QLatin1Char('\n');
    return text;
}

QString ItemLines(std::span<const TWare> wares, int slot, double dollarRate, bool dollarToRubl, double& total)
{
    total = 0.0;
    QString text;
    const int k = slot - 1;
    for (const TWare& w : wares) {
        if (!w.HasQnt())
            continue;
        const QString& qnt = w.Qnt[k];
        const double q = ScanDouble(qnt);
        // Written as !(q > 0) so that a NaN, a zero or a negative quantity is skipped.
        if (!(q > 0))
            continue;
        double unit = w.PrcOrderVal;
        // Only the total uses the converted price. A price of 1.5 at rate 92.3456 is 138.5184,
        // counted as 138.52, while the line keeps the PrcOrder text.
        if (!dollarToRubl && w.Dollar != 0) {
            const double rubles = w.PrcOrderVal * dollarRate;
            unit = RoundToPower(-2, rubles);
        }
        total += unit * q;
        text += w.Name() + QLatin1Char(';') + w.WarCod() + QLatin1Char(';') + w.Party() + QLatin1Char(';')
                + w.PrcOrder() + QLatin1Char(';') + qnt + QLatin1Char('\n');
    }
    return text;
}

QByteArray FileBytes(const QString& text)
{
    QByteArray out;
    // One byte per character, plus one for each "\n", because "\n" becomes two bytes: "a\nb" gives
    // 4 bytes.
    out.reserve(text.size() + text.count(QLatin1Char('\n')));
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            out.append("\r\n", 2);
            continue;
        }
        const int code = cp1251::codeOf(ch);
        out.append(code < 0 ? '?' : char(code));
    }
    return out;
}

} // namespace orderfile
