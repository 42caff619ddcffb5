#include "orderbook.h"

#include "orders/client.h"
#include "orders/custware.h"
#include "orders/fields.h"
#include "orders/orderfile.h"
#include "orders/upcase.h"
#include "platform/cp1251.h"
#include "platform/filechange.h"
#include "platform/inifile.h"
#include "platform/outcome.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

constexpr int kLastNumber = 999;

// The orders open in order forms, for the numbers they hold.
QList<const TOrderBook*>& openOrders()
{
    static QList<const TOrderBook*> orders;
    return orders;
}

bool heldByOtherOrder(int number, const TOrderBook* self)
{
    for (const TOrderBook* order : openOrders())
        if (order != self && order->Holds(number))
            return true;
    return false;
}

// The number after n, 999 being followed by 1.
int following(int n)
{
    return n >= kLastNumber || n < 1 ? 1 : n + 1;
}

// The order numbers of the sender that have a file in the order folder
// (unsent orders) or in the sent-orders folder, as the folders are when each
// number is first asked about. With a customer code that is not a whole
// number no file can be named, and none counts.
class TNumbersWithFiles {
public:
    explicit TNumbersWithFiles(const TIniFile& ini)
        : m_known(orderfile::TryCustomerCode(ini, m_customer)),
          m_unsent(orderfile::OrderFolder(ini), m_customer), m_sent(orderfile::SentFolder(ini), m_customer)
    {
    }
    bool Unsent(int number) const { return m_known && m_unsent.Has(number); }
    bool Sent(int number) const { return m_known && m_sent.Has(number); }
    // The file of an unsent order of this number as it is on disk; empty
    // when there is none.
    QString UnsentFile(int number) const
    {
        const QString name = m_known ? m_unsent.Find(number) : QString();
        return name.isEmpty() ? name : m_unsent.Folder().Text() + name;
    }

private:
    int m_customer = 0;
    bool m_known = false;
    orderfile::TOrderFiles m_unsent;
    orderfile::TOrderFiles m_sent;
};

// The first number from `start` on, 999 being followed by 1, that begins a
// run of `count` numbers that `usable` takes, the run not passing 999; 0
// when there is none.
template <class F>
int firstRun(int start, int count, const F& usable)
{
    for (int i = 0, n = start; i < kLastNumber; ++i, n = following(n)) {
        if (n + count - 1 > kLastNumber)
            continue;
        bool all = true;
        for (int m = n; all && m < n + count; ++m)
            all = usable(m);
        if (all)
            return n;
    }
    return 0;
}

// New numbers never take an unsent order's or one that another open order
// holds. A number without any file is taken first; once every number has a
// sent order, the numbers go on in turn over the sent ones, and sending the
// new order replaces the old one's sent copy.
struct TNumberRules {
    const TNumbersWithFiles& files;
    const TOrderBook* self;
    QList<int> taken;
    bool Reusable(int n) const { return !taken.contains(n) && !heldByOtherOrder(n, self) && !files.Unsent(n); }
    bool Fresh(int n) const { return Reusable(n) && !files.Sent(n); }
    // The first of `count` numbers from `start` on: a run of fresh ones, else
    // of reusable ones, else a single fresh or reusable one; 0 when every
    // number is an unsent order's or held.
    int First(int start, int count) const
    {
        const auto fresh = [this](int n) { return Fresh(n); };
        const auto reusable = [this](int n) { return Reusable(n); };
        for (int run : {count, 1}) {
            if (const int n = firstRun(start, run, fresh))
                return n;
            if (const int n = firstRun(start, run, reusable))
                return n;
        }
        return 0;
    }
};

// TakeNewNumber's work on an INI file in a batch, which the caller commits.
int takeNewNumber(TIniFile& ini, int count, const TOrderBook* self)
{
    const int last = inikeys::Read(ini, inikeys::SettingCustomLast);
    const int custom = inikeys::Read(ini, inikeys::SettingCustom);
    const int start = following(last != 0 && last >= custom ? last : custom);
    count = qBound(1, count, TWare::QntCount);

    const TNumbersWithFiles withFiles(ini);
    const TNumberRules rules{withFiles, self, {}};
    int first = rules.First(start, count);
    if (first == 0)
        first = start;

    inikeys::Write(ini, inikeys::SettingCustom, first);
    inikeys::Write(ini, inikeys::SettingCustomLast, first + count - 1);
    inikeys::Write(ini, inikeys::SettingCustomOpen, 0);
    inikeys::Write(ini, inikeys::SettingCustomArc, 0);
    return first;
}

// The number a consignee new to an order takes: the first free one from the
// order's first number on, none of `taken`; 0 when there is none.
int freeNumber(const TNumbersWithFiles& files, const TOrderBook* order, const QList<int>& taken)
{
    const TNumberRules rules{files, order, taken};
    const int first = order->Number();
    return rules.First(first >= 1 && first <= kLastNumber ? first : 1, 1);
}

// Whether the INI file holds the number as a key's value, written so.
bool holds(const TIniFile& ini, const inikeys::IntKey& key, int value)
{
    return ini.ReadString(inikeys::Section(key), inikeys::Name(key), QString()) == QString::number(value);
}

// The path of an existing file with symbolic links resolved; empty when
// there is none.
QString realPath(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

// The number of an order file of the sender: the number its name carries
// when the name is the one the sender's order of that number has.
int numberOfOrderFile(const QString& path, bool customerKnown, int customer)
{
    const int n = orderfile::NumberOfFile(path);
    if (!customerKnown || n <= 0)
        return 0;
    return ExtractFileName(path).compare(orderfile::FileName(QString(), customer, n), Qt::CaseInsensitive) == 0 ? n
                                                                                                             : 0;
}

bool readOrderFile(const QString& path, TOrderBook::File& file)
{
    TextReader reader;
    if (!reader.Open(path))
        return false;
    file.Path = path;
    int headers = 0;
    QString line;
    while (reader.ReadLine(line, TPriceList::LineRoom)) {
        if (line.startsWith(QLatin1Char('!'))) {
            ++headers;
            QString rest = line;
            QString field;
            if (headers == 3) {
                file.HasConsignee = true;
                file.Consignee = line.mid(1);
            } else if (headers == 5) {
                // "!" and KA make the first field
                for (int i = 0; i < 4; ++i)
                    NextField(field, rest);
                file.HasDays = true;
                file.Days = field;
            } else if (headers == 6) {
                NextField(field, rest);
                NextField(field, rest);
                file.Date = field;
            }
            continue;
        }
        if (line.startsWith(QLatin1Char('.'))) {
            file.Comment = line.mid(1);
            continue;
        }
        file.Items << line;
    }
    return true;
}

// The consignee record of a file as the user knows it: its alias, else its
// code.
QString consigneeName(const QString& record)
{
    const TClient client(record);
    return client.Alias.isEmpty() ? client.Cod.trimmed() : client.Alias;
}

} // namespace

TOrderBook::TOrderBook()
{
    openOrders().append(this);
}

TOrderBook::~TOrderBook()
{
    openOrders().removeAll(this);
}

void TOrderBook::SetConsignees(const QStringList& codes)
{
    m_slots.assign(size_t(qBound(1, int(codes.size()), TWare::QntCount)), Slot());
    for (size_t k = 0; k < m_slots.size() && k < size_t(codes.size()); ++k)
        m_slots[k].Code = codes[qsizetype(k)];
}

bool TOrderBook::Holds(int number) const
{
    if (m_closed || number <= 0)
        return false;
    if (m_first > 0 && number >= m_first && number <= m_last)
        return true;
    return std::any_of(m_slots.begin(), m_slots.end(), [number](const Slot& s) { return s.Number == number; });
}

void TOrderBook::forgetFiles()
{
    for (Slot& s : m_slots) {
        s.Number = 0;
        s.OwnPath.clear();
        s.Comment.clear();
    }
}

void TOrderBook::publish(const TIniFile* known) const
{
    std::vector<std::pair<inikeys::IntKey, int>> keys;
    if (m_reopened) {
        keys.emplace_back(inikeys::SettingCustomOpen, m_first);
    } else {
        keys.emplace_back(inikeys::SettingCustom, m_first);
        keys.emplace_back(inikeys::SettingCustomOpen, 0);
    }
    keys.emplace_back(inikeys::SettingCustomLast, m_last);
    const auto holdsAll = [&](const TIniFile& ini) {
        return std::all_of(keys.begin(), keys.end(), [&](const auto& kv) { return holds(ini, kv.first, kv.second); });
    };
    if (known && holdsAll(*known))
        return;
    TIniFile ini(IniPath);
    TIniBatch batch(ini);
    for (const auto& [key, value] : keys)
        if (!holds(ini, key, value))
            inikeys::Write(ini, key, value);
    batch.Commit();
}

// ---- numbers ----------------------------------------------------------------------

int TOrderBook::Open(int handedOver, bool increment)
{
    // The settings read once; of the numbers the order's opening sets, only
    // those the file does not hold yet are written, in one replacement.
    TIniFile ini(IniPath);
    TIniBatch batch(ini);
    const auto set = [&ini](const inikeys::IntKey& key, int value) {
        if (!holds(ini, key, value))
            inikeys::Write(ini, key, value);
    };
    set(inikeys::SettingCustomOpen, 0);
    if (handedOver != 0) {
        // the order the archive hands over is read back next
        set(inikeys::SettingCustomArc, 0);
        m_reopened = true;
        m_first = m_last = handedOver;
        set(inikeys::SettingCustomLast, m_last);
        batch.Commit();
        return m_first;
    }
    const int number = inikeys::Read(ini, inikeys::SettingCustom);
    // a number from the settings may be anything
    bool free = !increment && number >= 1 && number <= kLastNumber - Count() + 1;
    if (free) {
        // A form that opens again shows the current number; once an order
        // has been saved under it, a new order takes new numbers. When every
        // number has a sent order, the current one serves unless it is an
        // unsent order's.
        const TNumbersWithFiles withFiles(ini);
        const TNumberRules rules{withFiles, this, {}};
        const bool anyFresh = firstRun(1, Count(), [&rules](int n) { return rules.Fresh(n); }) != 0;
        for (int n = number; free && n < number + Count(); ++n)
            free = anyFresh ? rules.Fresh(n) : rules.Reusable(n);
    }
    if (!free) {
        const int first = takeNewNumber(ini, Count(), this);
        batch.Commit();
        startNewOrder(first);
        return m_first;
    }
    m_reopened = false;
    m_first = number;
    m_last = number + Count() - 1;
    set(inikeys::SettingCustomLast, m_last);
    batch.Commit();
    return m_first;
}

int TOrderBook::NewOrder()
{
    // the number first: an INI file that cannot take it leaves the order
    // and its files the form's
    startNewOrder(orderbook::TakeNewNumber(Count(), this));
    return m_first;
}

void TOrderBook::startNewOrder(int first)
{
    forgetFiles();
    m_reopened = false;
    m_first = first;
    m_last = m_first + Count() - 1;
}

// ---- reading an order back ------------------------------------------------------

int TOrderBook::slotOf(const File& file, const QStringList& records) const
{
    if (!file.HasConsignee)
        return -1;
    // the consignee whose record the file holds as a save writes it, else the
    // one of the same code
    for (int k = 0; k < Count(); ++k)
        if (records[k] == file.Consignee)
            return k;
    const QString code = TClient(file.Consignee).Cod;
    for (int k = 0; k < Count(); ++k)
        if (!m_slots[size_t(k)].Code.isEmpty() && m_slots[size_t(k)].Code == code)
            return k;
    return -1;
}

TOutcome TOrderBook::Read(const QString& path, bool reopen, bool preset, ReadBack& out)
{
    out = ReadBack();
    out.Reopen = reopen;
    File chosen;
    if (!readOrderFile(path, chosen))
        return TNotice::Simple(path, QStringLiteral("Невозможно открыть файл ") + path);
    // the settings as they are now, read once
    TIniFile ini(IniPath);
    const TIniBatch snapshot(ini);
    int customer = 0;
    const bool customerKnown = orderfile::TryCustomerCode(ini, customer);
    chosen.Number = numberOfOrderFile(path, customerKnown, customer);
    if (!reopen || (preset && Count() == 1)) {
        // a copy goes to the first column; a preset file gives a form of one
        // consignee its consignee
        out.Adopt = reopen;
        out.Files << chosen;
        return TOutcome();
    }

    QStringList records;
    for (const Slot& s : m_slots) {
        TClient record;
        record.LoadByCode(ini, s.Code);
        records << record.IniLine;
    }
    chosen.Slot = slotOf(chosen, records);
    if (chosen.Slot < 0) {
        if (!chosen.HasConsignee)
            return TNotice::Simple(path, QStringLiteral("В файле ") + path
                                             + QStringLiteral(" не указан грузополучатель заказа.\r\nФайл не открыт."));
        return TNotice::Simple(path, QStringLiteral("Заказ в файле ") + path
                                         + QStringLiteral(" сделан для грузополучателя \"")
                                         + consigneeName(chosen.Consignee)
                                         + QStringLiteral("\",\r\nкоторого нет среди грузополучателей этого заказа. "
                                                          "Файл не открыт."));
    }
    out.Files << chosen;
    if (chosen.Number == 0)
        return TOutcome();

    // The other consignees' files of the same order: one save numbers them
    // one after the other in the order of the consignees, with one date.
    const QString folder = ExtractFilePath(path);
    const orderfile::TOrderFiles files(LocalPath(folder), customer);
    const auto neighbour = [&](int number, int slotBelow, int slotAbove, File& file) {
        const QString name = files.Find(number);
        if (name.isEmpty() || !readOrderFile(folder + name, file) || file.Date != chosen.Date)
            return false;
        file.Number = number;
        file.Slot = slotOf(file, records);
        return file.Slot > slotBelow && file.Slot < slotAbove;
    };
    for (int n = chosen.Number - 1, above = chosen.Slot; n >= 1 && above > 0; --n) {
        File file;
        if (!neighbour(n, -1, above, file))
            break;
        above = file.Slot;
        out.Files.prepend(file);
        ++out.Chosen;
    }
    for (int n = chosen.Number + 1, below = chosen.Slot; below < Count() - 1; ++n) {
        File file;
        if (!neighbour(n, below, Count(), file))
            break;
        below = file.Slot;
        out.Files << file;
    }
    return TOutcome();
}

void TOrderBook::TakeFiles(const ReadBack& order)
{
    if (!order.Reopen)
        return;
    // The order read back becomes the form's; the files of the one it held
    // before stay as they are. Worked out aside and made the form's only
    // once the INI file says so: a refused write leaves the book as it was.
    std::vector<Slot> taken = m_slots;
    for (Slot& s : taken) {
        s.Number = 0;
        s.OwnPath.clear();
        s.Comment.clear();
    }
    QString adopted;
    if (order.Adopt)
        taken[0].Code = adopted = TClient(order.Files[order.Chosen].Consignee).Cod;
    const QString orderFolder = realPath(QDir(orderfile::OrderFolder().Text()).absolutePath());
    int first = 0, last = 0;
    for (const File& file : order.Files) {
        Slot& s = taken[size_t(file.Slot)];
        s.Comment = file.Comment;
        if (file.Number == 0)
            continue;
        s.Number = file.Number;
        // a file read from elsewhere (the sent orders) is saved anew into
        // the order folder
        const QString real = realPath(file.Path);
        if (QFileInfo(real).absolutePath() == orderFolder)
            s.OwnPath = real;
        first = first ? qMin(first, file.Number) : file.Number;
        last = qMax(last, file.Number);
    }
    if (order.Adopt || first != 0) {
        TIniFile ini(IniPath);
        TIniBatch batch(ini);
        if (order.Adopt) {
            inikeys::Write(ini, inikeys::SelClientP, 1, adopted);
            for (int k = 2; k <= TWare::QntCount; ++k)
                inikeys::Write(ini, inikeys::SelClientP, k, QString());
        }
        if (first != 0) {
            inikeys::Write(ini, inikeys::SettingCustomOpen, first);
            inikeys::Write(ini, inikeys::SettingCustomLast, last);
        }
        batch.Commit();
    }
    m_slots = std::move(taken);
    if (first != 0) {
        m_reopened = true;
        m_first = first;
        m_last = last;
    } else if (m_reopened) {
        // a file that is no order file of the sender: a new order
        NewOrder();
    }
}

TOutcome TOrderBook::Take(const ReadBack& order, TPriceList& wares)
{
    TOutcome missing;
    for (const File& file : order.Files) {
        for (const QString& line : file.Items) {
            const TCustWare item(line);
            TWare* found = nullptr;
            QByteArray name, party;
            if (!item.Name.isEmpty() && upcase::Key(item.Name, name) && cp1251::encode(item.Party, party)) {
                for (int i : wares.WaresWithCode(item.WarCod)) {
                    TWare& w = wares.Ware(i);
                    if (w.Raw(TWare::fParty) == QByteArrayView(party) && upcase::Contains(w.Raw(TWare::fName), name)) {
                        found = &w;
                        break;
                    }
                }
            }
            // the number the line orders, however the file spells it
            if (found)
                found->Qnt.Set(file.Slot, QuantityNumber(item.Qnt));
            else
                missing.Add(
                    TNotice::Simple(file.Path, QStringLiteral("Не удается найти '") + line + QLatin1Char('\'')));
        }
    }
    return missing;
}

// ---- saving -------------------------------------------------------------------------

namespace {

// No number is free for a new consignee's file.
TOutcome noFreeNumber(const QString& folder)
{
    return TNotice::Application(folder,
                                QStringLiteral("Нет свободного номера для заказа: все номера от 1 до 999 "
                                               "заняты неотправленными заказами или заказами в открытых "
                                               "окнах.\r\nОтправьте или удалите ненужные заказы."),
                                QStringLiteral("Предупреждение"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
}

QByteArray fileBytes(const QString& text, const QString& note)
{
    return orderfile::FileBytes(text + QLatin1Char('.') + note + QLatin1Char('\n'));
}

} // namespace

// What a save works with: the settings as they are when it begins, read
// once for the whole save, and each consignee's file on its way.
struct TOrderBook::SaveWork {
    explicit SaveWork(int deferral)
        : snapshot(ini), folder(orderfile::OrderFolder(ini).Text()), customer(orderfile::CustomerCode(ini)),
          withFiles(ini), days(deferral)
    {
    }
    TIniFile ini{IniPath};
    const TIniBatch snapshot;
    const QString folder;
    // A customer code that is not a whole number ends the save here.
    const int customer;
    // The order folder and the sent orders, asked only about the numbers
    // this save looks at, each once.
    const TNumbersWithFiles withFiles;
    const int days;

    // What a consignee's file holds now, and where it goes.
    struct Write {
        int slot;
        QString items;
        double total;
        int number;
        QString path;
        QString note;     // its comment
        QByteArray bytes; // the file as it is written
    };
    std::vector<Write> writes;
    // The numbers of the order's files and those its new files take.
    QList<int> taken;
    // The consignees whose file holds an earlier save and who now order
    // nothing, and of those the files that go (slot, path).
    std::vector<int> emptied;
    std::vector<std::pair<int, QString>> removals;
    // A new file's number went to another program meanwhile.
    bool renumbered = false;

    // The text of a file for the consignee of that code, but for its comment.
    QString Text(const Write& w, const QString& code, QString* alias) const
    {
        QString text = orderfile::HeaderLines(ini, w.slot + 1, code, w.number, days, alias);
        text += w.items;
        text += QLatin1Char('!') + TWare::FormatFixed(w.total, 2) + QLatin1Char('\n');
        return text;
    }
};

TOrderBook::Saved TOrderBook::Save(const TPriceList& wares, int days, double dollarRate, bool dollarToRubl,
                                   TSaveQuestions& questions, bool askComment)
{
    SaveWork work(days);
    Saved saved;
    saved.Result = chooseFiles(work, wares, dollarRate, dollarToRubl);
    if (!saved.Result.Ok())
        return saved;
    askRemovals(work, questions);
    composeFiles(work, questions, askComment);
    saved.Result = commitFiles(work);
    if (!saved.Result.Ok())
        return saved;
    recordSaved(work, saved);
    publish(&work.ini);
    return saved;
}

TOutcome TOrderBook::chooseFiles(SaveWork& work, const TPriceList& wares, double dollarRate, bool dollarToRubl)
{
    // A consignee new to the order takes the first free number from the
    // order's.
    for (const Slot& s : m_slots)
        if (s.Number)
            work.taken << s.Number;
    for (int k = 0; k < Count(); ++k) {
        double total = 0.0;
        QString items = orderfile::ItemLines(wares.Wares(), k + 1, dollarRate, dollarToRubl, total);
        const Slot& s = m_slots[size_t(k)];
        if (total == 0) {
            if (s.Number)
                work.emptied.push_back(k);
            continue;
        }
        int number = s.Number;
        if (number == 0) {
            number = freeNumber(work.withFiles, this, work.taken);
            if (number == 0)
                return noFreeNumber(work.folder);
            work.taken << number;
        }
        QString path = orderfile::FileName(work.folder, work.customer, number);
        // an existing file is rewritten only when it is the order's own
        const QString existing = work.withFiles.UnsentFile(number);
        if (!existing.isEmpty()) {
            if (s.Number == 0 || realPath(existing) != s.OwnPath)
                return TNotice::Application(existing,
                                            QStringLiteral("В папке заказов уже есть другой заказ с номером ")
                                                + QString::number(number) + QStringLiteral(" (файл ") + existing
                                                + QStringLiteral(").\r\nЗаказ не сохранён."),
                                            QStringLiteral("Предупреждение"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
            path = existing;
        }
        work.writes.push_back({k, items, total, number, path, QString(), QByteArray()});
    }
    return TOutcome();
}

void TOrderBook::askRemovals(SaveWork& work, TSaveQuestions& questions)
{
    // A consignee who now orders nothing keeps his saved file unless the
    // user says otherwise.
    for (int k : work.emptied) {
        Slot& s = m_slots[size_t(k)];
        const QString existing = work.withFiles.UnsentFile(s.Number);
        if (existing.isEmpty() || realPath(existing) != s.OwnPath) {
            // nothing of his in the order folder: he leaves the order
            s.Number = 0;
            s.OwnPath.clear();
            continue;
        }
        TClient record;
        record.LoadByCode(work.ini, s.Code);
        const QString alias = TClient(record.IniLine).Alias;
        if (questions.RemoveEmptied(s.Number, alias, ExtractFileName(existing)))
            work.removals.emplace_back(k, existing);
    }
}

void TOrderBook::composeFiles(SaveWork& work, TSaveQuestions& questions, bool askComment) const
{
    // Each file's text, with the comment the user gives it.
    for (SaveWork::Write& w : work.writes) {
        const Slot& s = m_slots[size_t(w.slot)];
        QString alias;
        const QString text = work.Text(w, s.Code, &alias);
        // the comment the file has is kept unless the user gives another
        QString note = s.Comment;
        if (askComment) {
            QString answer = s.Comment;
            if (questions.Comment(alias, answer))
                note = answer;
        }
        w.note = note;
        w.bytes = fileBytes(text, note);
    }
}

TOutcome TOrderBook::commitFiles(SaveWork& work)
{
    // The order's files are replaced, and the files of the consignees who
    // left it removed, all together or not at all. The change holds the
    // order folder against another program saving into it (a folder two
    // workspaces share): a new order's number is made sure of under it, and
    // its file is made only where no file is.
    TFolderChange change(work.folder);
    if (!renumberTaken(work)) {
        publish();
        return noFreeNumber(work.folder);
    }
    TOutcome made;
    for (size_t i = 0; made.Ok() && i < work.writes.size(); ++i) {
        const SaveWork::Write& w = work.writes[i];
        made = m_slots[size_t(w.slot)].Number != 0 ? change.Write(w.path, w.bytes) : change.WriteNew(w.path, w.bytes);
    }
    for (const auto& [k, path] : work.removals)
        change.Remove(path);
    if (made.Ok())
        made = change.Commit();
    if (!made.Ok())
        publish(&work.ini);
    return made;
}

bool TOrderBook::renumberTaken(SaveWork& work) const
{
    // the folders as they are now, under the lock
    std::optional<TNumbersWithFiles> now;
    for (SaveWork::Write& w : work.writes) {
        if (m_slots[size_t(w.slot)].Number != 0)
            continue;
        if (!now)
            now.emplace(work.ini);
        if (!now->Unsent(w.number))
            continue;
        work.renumbered = true;
        // another program saved this number since it was chosen
        const int number = freeNumber(*now, this, work.taken);
        if (number == 0)
            return false;
        work.taken << number;
        w.number = number;
        w.path = orderfile::FileName(work.folder, work.customer, number);
        w.bytes = fileBytes(work.Text(w, m_slots[size_t(w.slot)].Code, nullptr), w.note);
    }
    return true;
}

void TOrderBook::recordSaved(const SaveWork& work, Saved& saved)
{
    for (const SaveWork::Write& w : work.writes) {
        Slot& s = m_slots[size_t(w.slot)];
        s.Number = w.number;
        s.OwnPath = realPath(w.path);
        s.Comment = w.note;
        if (w.number > m_last)
            m_last = w.number;
        saved.Comment = w.note;
        ++saved.Written;
    }
    for (const auto& [k, path] : work.removals) {
        Slot& s = m_slots[size_t(k)];
        s.Number = 0;
        s.OwnPath.clear();
        s.Comment.clear();
    }
    // A number another program took meanwhile went to the next free one:
    // the order's number is the one its first file was saved under.
    if (work.renumbered && !m_reopened) {
        const auto first = std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.Number != 0; });
        if (first != m_slots.end())
            m_first = first->Number;
        m_last = qMax(m_last, m_first);
    }
}

// ---- closing and changes ----------------------------------------------------------

void TOrderBook::Close(TIniFile& ini)
{
    if (!m_reopened) {
        // the next form starts after the numbers this order used
        int last = 0;
        for (const Slot& s : m_slots)
            last = qMax(last, s.Number);
        if (last != 0)
            inikeys::Write(ini, inikeys::SettingCustom, last);
    }
    inikeys::Write(ini, inikeys::SettingCustomLast, 0);
    inikeys::Write(ini, inikeys::SettingCustomArc, 0);
    m_closed = true;
}

namespace {

size_t orderState(const TPriceList& wares, int days)
{
    size_t h = qHash(days);
    const auto all = wares.Wares();
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i].HasQnt())
            continue;
        h = qHashMulti(h, i);
        for (const QString& q : all[i].Qnt)
            h = qHashMulti(h, q);
    }
    return h;
}

} // namespace

bool TOrderBook::Changed(const TPriceList& wares, int days) const
{
    return orderState(wares, days) != m_savedState;
}

void TOrderBook::MarkSaved(const TPriceList& wares, int days)
{
    m_savedState = orderState(wares, days);
}

// ---- numbers for new orders and the send commands ----------------------------------

namespace orderbook {

int TakeNewNumber(int count, const TOrderBook* self)
{
    TIniFile ini(IniPath);
    TIniBatch batch(ini);
    const int first = takeNewNumber(ini, count, self);
    batch.Commit();
    return first;
}

QStringList OrderFilesOfCurrentRange()
{
    // the settings read once
    TIniFile ini(IniPath);
    const TIniBatch snapshot(ini);
    int first = inikeys::Read(ini, inikeys::SettingCustomOpen);
    if (first == 0)
        first = inikeys::Read(ini, inikeys::SettingCustom);
    int last = inikeys::Read(ini, inikeys::SettingCustomLast);
    if (last == 0)
        last = first;
    const QString folder = orderfile::OrderFolder(ini).Text();
    const int code = orderfile::CustomerCode(ini);
    // the files as they are named on disk, whatever the letter case
    QStringList files;
    for (const QString& name : orderfile::FilesInFolder(folder, code, first, last))
        files << folder + name;
    return files;
}

} // namespace orderbook
