#include "pricelist.h"

#include "orders/fields.h"
#include "platform/cp1251.h"
#include "platform/hugepages.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "settings/inikeys.h"

#include <QFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <cstring>

namespace {

// The next piece of text-mode line reading into a buffer of room + 1 from
// pos: CR LF counts as one line feed, a line is at most room characters with
// its line feed, a longer one comes in pieces (so a line of exactly room
// characters is followed by an empty one). Gives the piece without its line
// end and returns where the next one starts.
inline qsizetype nextPiece(const char* d, qsizetype n, qsizetype pos, int room, qsizetype& len)
{
    const void* lf = std::memchr(d + pos, '\n', size_t(n - pos));
    const qsizetype lineEnd = lf ? static_cast<const char*>(lf) - d : n;
    qsizetype contentEnd = lineEnd;
    if (lf && contentEnd > pos && d[contentEnd - 1] == '\r')
        --contentEnd;
    const qsizetype contentLen = contentEnd - pos;
    if (contentLen + (lf ? 1 : 0) <= room) {
        len = contentLen;
        return lf ? lineEnd + 1 : n;
    }
    len = room;
    return pos + room;
}

} // namespace

TPricing ReadPricing(const QString& iniPath)
{
    TIniFile ini(iniPath);
    const TIniBatch snapshot(ini);
    TPricing p;
    QString perc = inikeys::Read(ini, inikeys::AsText(inikeys::SettingPercRozn));
    if (perc.isEmpty())
        perc = QStringLiteral("0");
    if (!TryScanDouble(perc.replace(QLatin1Char(','), QLatin1Char('.')), p.PercRozn))
        p.PercRozn = 0.0;
    p.DollarToRubl = inikeys::Read(ini, inikeys::SettingDollarToRubl);
    p.DollarMult = ScanDouble(inikeys::Read(ini, inikeys::SettingDollarMult));
    p.KA = ScanDouble(inikeys::Read(ini, inikeys::SettingKA));
    p.KC = ScanDouble(inikeys::Read(ini, inikeys::SettingKC));
    p.KB1 = ScanDouble(inikeys::Read(ini, inikeys::SettingKB1));
    p.Fin = ScanDouble(inikeys::Read(ini, inikeys::SettingFin));
    p.MaxDays = inikeys::Read(ini, inikeys::SettingKB2);
    p.Days = p.MaxDays;
    return p;
}

TPriceListHeader ParsePriceListHeader(QString line, double dollarMult)
{
    TPriceListHeader header;
    if (line.startsWith(QLatin1Char('!')))
        line[0] = QLatin1Char(' ');
    QString rate;
    NextField(header.ListDate, line);
    NextField(rate, line);
    double value = 1.0;
    if (!TryScanDouble(rate, value))
        value = 1.0;
    const double product = (1 + dollarMult) * value;
    header.DollarRate = RoundToPower(-4, product);
    return header;
}

void TPriceList::ForEachLine(const char* d, qsizetype n, int room,
                             const std::function<void(const char*, qsizetype)>& f)
{
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype len = 0;
        const qsizetype next = nextPiece(d, n, pos, room, len);
        f(d + pos, len);
        pos = next;
    }
}

TPriceList::~TPriceList()
{
    freeWares();
}

bool TPriceList::Load(const QString& fileName, const TPricing& pricing)
{
    Clear();
    const QString real = FindFileNoCase(fileName);
    if (real.isEmpty() || !m_bytes.Open(real))
        return false;
    load(pricing);
    return true;
}

void TPriceList::LoadBytes(const QByteArray& bytes, const TPricing& pricing)
{
    Clear();
    m_bytes.SetBytes(bytes);
    load(pricing);
}

void TPriceList::load(const TPricing& pricing)
{
    m_loaded = true;
    const char* const data = m_bytes.Data();
    const qsizetype size = TextLength(data, m_bytes.Size());
    if (size == 0)
        return;

    // The first line is the header.
    qsizetype len = 0;
    const qsizetype body = nextPiece(data, size, 0, LineRoom, len);
    m_hasHeader = true;
    {
        const TPriceListHeader header = ParsePriceListHeader(cp1251::decode(data, len), pricing.DollarMult);
        m_listDate = header.ListDate;
        m_dollarRate = header.DollarRate;
    }

    // The rest is cut into ranges that begin at line starts and read in
    // parallel: first each range counts its wares (and notes its groups),
    // then, once every range knows where its wares go, builds them in their
    // places of one block (so that the block's memory is first touched by
    // several threads). Each range also notes its makers in order of first
    // appearance; the ranges' lists are then merged in file order.
    struct Range {
        qsizetype begin = 0, end = 0;
        size_t wares = 0;
        size_t first = 0; // index of the range's first ware
        QList<QByteArrayView> groups;
        QList<QByteArrayView> makers;
    };
    const qsizetype rest = size - body;
    const int ranges = rest < (1 << 20) ? 1 : int(qMin<qsizetype>(64, rest / (256 << 10)));
    std::vector<Range> parts{size_t(ranges)};
    qsizetype at = body;
    for (int r = 0; r < ranges; ++r) {
        parts[size_t(r)].begin = at;
        qsizetype end = r == ranges - 1 ? size : qMax(at, body + rest * (r + 1) / ranges);
        if (end < size) {
            const void* lf = std::memchr(data + end, '\n', size_t(size - end));
            end = lf ? static_cast<const char*>(lf) - data + 1 : size;
        }
        parts[size_t(r)].end = end;
        at = end;
    }
    auto count = [&](Range& part) {
        qsizetype pos = part.begin;
        while (pos < part.end) {
            qsizetype n = 0;
            const qsizetype next = nextPiece(data, part.end, pos, LineRoom, n);
            if (n > 0 && data[pos] == '.')
                part.groups.append(QByteArrayView(data + pos + 1, n - 1));
            else
                ++part.wares;
            pos = next;
        }
    };
    if (ranges > 1)
        QtConcurrent::blockingMap(parts, count);
    else
        count(parts[0]);

    size_t total = 0;
    for (Range& part : parts) {
        part.first = total;
        total += part.wares;
        for (const QByteArrayView& g : part.groups)
            m_groups.append(TWarGroup(cp1251::decode(g.data(), g.size())));
    }
    m_wares = std::allocator<TWare>().allocate(total ? total : 1);
    AdviseHugePages(m_wares, qsizetype(total * sizeof(TWare)));
    const double rate = m_dollarRate;
    auto build = [&](Range& part) {
        QSet<QByteArrayView> seen;
        TWare* w = m_wares + part.first;
        qsizetype pos = part.begin;
        while (pos < part.end) {
            qsizetype n = 0;
            const qsizetype next = nextPiece(data, part.end, pos, LineRoom, n);
            if (!(n > 0 && data[pos] == '.')) {
                new (w) TWare(TWare::InList(data + pos, n, pricing.MaxDays, pricing.KA, pricing.KB1, pricing.Days,
                                            pricing.KC, pricing.Fin, pricing.PercRozn, rate, pricing.DollarToRubl));
                const QByteArrayView maker = w->Raw(TWare::fMaker);
                if (!maker.isEmpty() && !seen.contains(maker)) {
                    seen.insert(maker);
                    part.makers.append(maker);
                }
                ++w;
            }
            pos = next;
        }
    };
    if (ranges > 1)
        QtConcurrent::blockingMap(parts, build);
    else
        build(parts[0]);
    m_count = int(total);

    QSet<QByteArrayView> makers;
    for (const Range& part : parts)
        for (const QByteArrayView& maker : part.makers)
            if (!makers.contains(maker)) {
                makers.insert(maker);
                m_makers.append(TMaker(cp1251::decode(maker.data(), maker.size())));
            }
}

void TPriceList::freeWares()
{
    if (!m_wares)
        return;
    std::destroy_n(m_wares, m_count);
    std::allocator<TWare>().deallocate(m_wares, size_t(qMax(m_count, 1)));
    m_wares = nullptr;
    m_count = 0;
}

void TPriceList::Clear()
{
    m_loaded = false;
    m_hasHeader = false;
    m_listDate.clear();
    m_dollarRate = 1.0;
    freeWares();
    m_bytes.Close();
    m_groups.clear();
    m_makers.clear();
    m_firstOfKey.clear();
    m_byCode.clear();
}

void TPriceList::Reprice(const TPricing& p)
{
    for (TWare& w : Wares())
        w.CalcPrices(p.MaxDays, p.Days, p.KA, p.KB1, p.KC, p.Fin, p.PercRozn, p.DollarToRubl);
}

void TPriceList::buildKeyIndex()
{
    m_firstOfKey.resize(size_t(m_count));
    QHash<QByteArray, int> firstByKey;
    QHash<QByteArray, QList<int>> byCode;
    firstByKey.reserve(Count());
    QByteArray key;
    // Each field goes into the key behind its length, so that no text a
    // field holds (a NUL byte among others) can pass for a field's end.
    const auto append = [&key](QByteArrayView field) {
        const quint32 size = quint32(field.size());
        key.append(reinterpret_cast<const char*>(&size), sizeof size).append(field);
    };
    for (int i = 0; i < Count(); ++i) {
        const TWare& w = m_wares[i];
        const QByteArrayView code = w.Raw(TWare::fWarCod);
        key.clear();
        append(w.Raw(TWare::fName));
        append(code);
        append(w.Raw(TWare::fParty));
        const auto found = firstByKey.constFind(key);
        if (found == firstByKey.cend()) {
            firstByKey.insert(key, i);
            m_firstOfKey[size_t(i)] = i;
        } else {
            m_firstOfKey[size_t(i)] = found.value();
        }
        byCode[QByteArray(code.data(), code.size())].append(i);
    }
    m_byCode = std::move(byCode);
}

int TPriceList::FirstOfKey(int index)
{
    if (m_firstOfKey.size() != size_t(m_count))
        buildKeyIndex();
    return m_firstOfKey[size_t(index)];
}

QList<int> TPriceList::WaresWithCode(const QString& code)
{
    if (m_firstOfKey.size() != size_t(m_count))
        buildKeyIndex();
    QByteArray key;
    if (!cp1251::encode(code, key))
        return {};
    return m_byCode.value(key);
}
