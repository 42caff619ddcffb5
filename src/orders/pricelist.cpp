#include "pricelist.h"

#include "orders/fields.h"
#include "platform/cp1251.h"
#include "platform/paths.h"

#include <QFile>
#include <cstring>

void TPriceList::ForEachLine(const QByteArray& bytes, int room,
                             const std::function<void(const char*, qsizetype)>& f)
{
    // Text-mode reading into a buffer of room + 1: CR LF counts as one line
    // feed, a line is at most room characters with its line feed, a longer
    // one comes in pieces (so a line of exactly room characters is followed
    // by an empty one).
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype pos = 0;
    while (pos < n) {
        const void* lf = std::memchr(d + pos, '\n', size_t(n - pos));
        const qsizetype lineEnd = lf ? static_cast<const char*>(lf) - d : n;
        qsizetype contentEnd = lineEnd;
        if (lf && contentEnd > pos && d[contentEnd - 1] == '\r')
            --contentEnd;
        const qsizetype contentLen = contentEnd - pos;
        const qsizetype total = contentLen + (lf ? 1 : 0);
        if (total <= room) {
            f(d + pos, contentLen);
            pos = lf ? lineEnd + 1 : n;
        } else {
            f(d + pos, room);
            pos += room;
        }
    }
}

bool TPriceList::Load(const QString& fileName, const TPricing& pricing)
{
    Clear();
    const QString real = FindFileNoCase(fileName);
    if (real.isEmpty())
        return false;
    QFile file(real);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    LoadBytes(bytes, pricing);
    return true;
}

void TPriceList::LoadBytes(const QByteArray& bytes, const TPricing& pricing)
{
    Clear();
    m_loaded = true;
    // about 200 bytes a ware line
    m_wares.reserve(size_t(bytes.size() / 160 + 16));
    QHash<QByteArray, int> makers;
    bool first = true;
    ForEachLine(bytes, LineRoom, [&](const char* p, qsizetype len) {
        if (first) {
            first = false;
            m_hasHeader = true;
            QString line = cp1251::decode(p, len);
            if (line.startsWith(QLatin1Char('!')))
                line[0] = QLatin1Char(' ');
            QString rate;
            NextField(m_listDate, line);
            NextField(rate, line);
            double value = 1.0;
            if (!TryScanDouble(rate, value))
                value = 1.0;
            const double product = (1 + pricing.DollarMult) * value;
            m_dollarRate = RoundToPower(-4, product);
            return;
        }
        if (len > 0 && p[0] == '.') {
            m_groups.append(TWarGroup(cp1251::decode(p + 1, len - 1)));
            return;
        }
        m_wares.emplace_back(QByteArrayView(p, len), pricing.MaxDays, pricing.KA, pricing.KB1, pricing.Days,
                             pricing.KC, pricing.Fin, pricing.PercRozn, m_dollarRate, pricing.DollarToRubl);
        const QByteArrayView maker = m_wares.back().Raw(TWare::fMaker);
        if (!maker.isEmpty()) {
            const QByteArray key = QByteArray::fromRawData(maker.data(), maker.size());
            if (!makers.contains(key)) {
                makers.insert(QByteArray(maker.data(), maker.size()), int(m_makers.size()));
                m_makers.append(TMaker(cp1251::decode(maker.data(), maker.size())));
            }
        }
    });
    m_wares.shrink_to_fit();
}

void TPriceList::Clear()
{
    m_loaded = false;
    m_hasHeader = false;
    m_listDate.clear();
    m_dollarRate = 1.0;
    m_wares.clear();
    m_groups.clear();
    m_makers.clear();
    m_firstOfKey.clear();
    m_byCode.clear();
}

void TPriceList::Reprice(const TPricing& p)
{
    for (TWare& w : m_wares)
        w.CalcPrices(p.MaxDays, p.Days, p.KA, p.KB1, p.KC, p.Fin, p.PercRozn, p.DollarToRubl);
}

void TPriceList::buildKeyIndex()
{
    m_firstOfKey.resize(m_wares.size());
    QHash<QByteArray, int> firstByKey;
    QHash<QByteArray, QList<int>> byCode;
    firstByKey.reserve(Count());
    QByteArray key;
    for (int i = 0; i < Count(); ++i) {
        const TWare& w = m_wares[size_t(i)];
        const QByteArrayView code = w.Raw(TWare::fWarCod);
        key.clear();
        key.append(w.Raw(TWare::fName)).append('\0').append(code).append('\0').append(w.Raw(TWare::fParty));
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
    if (m_firstOfKey.size() != m_wares.size())
        buildKeyIndex();
    return m_firstOfKey[size_t(index)];
}

QList<int> TPriceList::WaresWithCode(const QString& code)
{
    if (m_firstOfKey.size() != m_wares.size())
        buildKeyIndex();
    QByteArray key;
    if (!cp1251::encode(code, key))
        return {};
    return m_byCode.value(key);
}
