// The spreadsheet automation over a UNO connection to LibreOffice.
//
// One connection per process, made on first use and made again when the
// office went away. Every remote call is wrapped: a UNO exception becomes a
// false answer with LastError() set.

#include "platform/calcautomation.h"

#include "platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/CellDeleteMode.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PELMAR_OFFICE_PROGRAM_DIR
// Folder of the office program, overridable at build time: bootstrapLocal reads fundamentalrc
// there and officeProgram looks for soffice there first.
#define PELMAR_OFFICE_PROGRAM_DIR "/usr/lib/libreoffice/program"
#endif

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace calc {

// ---- conversions and the error funnel ----------------------------------------

namespace {

OUString toO(const QString& text)
{
    // Both string types hold UTF-16, so the code units are copied as they are; toQ does the same
    // the other way.
    return OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()), sal_Int32(text.size()));
}

QString toQ(const OUString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getStr()), text.getLength());
}

QString fileUrl(const QString& path)
{
    // A relative path is made absolute against the current folder first; FullyEncoded
    // percent-encodes spaces and non-ASCII characters in the URL given to the load and store
    // calls.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

css::beans::PropertyValue prop(const char* name, const Any& value)
{
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

[[noreturn]] void raise(const char* text)
{
    // The exception is caught by guarded, which reports it under the call's name, e.g. "Open: the
    // file could not be loaded".
    throw css::uno::RuntimeException(OUString::createFromAscii(text), Reference<css::uno::XInterface>());
}

void fail(const QString& text)
{
    detail::SetLastError(text);
}

// Runs a remote call; a UNO exception (or a null answer the caller
// treats as one) makes it false with the reason kept.
template <typename F>
bool guarded(const char* what, F&& f)
{
    // Success clears LastError, so it always speaks of the last guarded call; a lambda that
    // returns early also counts as success. Exceptions of any other kind pass through.
    try {
        f();
        detail::SetLastError(QString());
        return true;
    } catch (const css::uno::Exception& e) {
        fail(QStringLiteral("%1: %2").arg(QLatin1String(what), toQ(e.Message)));
    } catch (const std::exception& e) {
        fail(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(e.what())));
    }
    return false;
}

// Converts a text the way typing it into a cell of a number format would:
// a plain decimal number becomes that number.
bool plainNumber(const QString& text, double& value)
{
    // Accepts "12", "-3.5", "1.", ".5" and "2e10"; a comma, spaces, a thousands separator or a
    // currency sign make the text stay text.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    // Texts over 40 characters are kept as text without trying the pattern.
    if (text.isEmpty() || text.size() > 40 || !re.match(text).hasMatch())
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    // "1e999" fits the pattern but converts to infinity, so it is kept as text.
    return ok && std::isfinite(value);
}

// ---- the connection ----------------------------------------------------------

// A bridge to the office; it is disposed, and its threads end, when the last
// handle that uses it goes.
struct Connection {
    // The pipe the bridge was made on; attach reuses the connection only while pipeName() still
    // names it.
    QString pipe;
    Reference<css::lang::XComponent> bridge;
    Reference<css::uno::XComponentContext> remote;
    Reference<css::frame::XDesktop2> desktop;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Disposing ends the bridge and its threads; the destructor must not throw, so any exception
    // is swallowed.
    ~Connection()
    {
        try {
            if (bridge.is())
                bridge->dispose();
        } catch (...) {
        }
    }
};

// The UNO objects of this process are never destroyed by the exit handlers:
// by then the bridge's own libraries are gone. The bridges are disposed when
// the application object goes (shutdown below).
Reference<css::uno::XComponentContext>& localContext()
{
    static auto* context = new Reference<css::uno::XComponentContext>();
    return *context;
}

// The connection in use.
std::shared_ptr<Connection>& currentConnection()
{
    static auto* connection = new std::shared_ptr<Connection>();
    return *connection;
}

// Every connection made, so that all bridges can be ended in time.
QList<std::weak_ptr<Connection>>& allConnections()
{
    static auto* connections = new QList<std::weak_ptr<Connection>>();
    return *connections;
}

// Run as a post routine of the application object. Every bridge still alive is disposed here,
// including those whose handles are still held elsewhere.
void shutdown()
{
    currentConnection().reset();
    for (const auto& weak : allConnections())
        if (auto connection = weak.lock()) {
            try {
                connection->bridge->dispose();
            } catch (...) {
            }
        }
    allConnections().clear();
}

// Process id of the last office startAndAttach started; 0 until it starts one.
qint64 g_startedPid = 0;

QString officeProgramDir()
{
    return QStringLiteral(PELMAR_OFFICE_PROGRAM_DIR);
}

// The pipe that stands for the user's own office ("pelmar_office_" and the
// user id, or the one of the options).
QString sharedPipeName()
{
    // A pipe name from the options replaces the per-user name, which is a fixed prefix followed by
    // the real user id.
    if (!Options().pipeName.isEmpty())
        return Options().pipeName;
    return QStringLiteral("pelmar_office_%1").arg(qulonglong(getuid()));
}

// An office that this process started on a pipe of its own because another
// user holds the shared pipe's name: that pipe and the name it stands for.
struct OwnPipe {
    QString forName;
    QString name;
};
OwnPipe& ownPipe()
{
    static auto* pipe = new OwnPipe();
    return *pipe;
}

// The own pipe is used only while the shared name it was made for is still the shared name; once
// the options name another pipe, that name is used again.
QString pipeName()
{
    const QString shared = sharedPipeName();
    return ownPipe().forName == shared ? ownPipe().name : shared;
}

// Where the office's runtime keeps the socket of a pipe: "OSL_PIPE_", the
// user id, "_" and the pipe's name, in /tmp, or in /var/tmp when /tmp cannot
// be written. Empty when neither can.
QString pipeSocketPath(const QString& pipe)
{
    // The first of the two folders this process may write decides, e.g.
    // "/tmp/OSL_PIPE_1000_<pipe>" for user id 1000.
    for (const char* folder : {"/tmp", "/var/tmp"})
        if (access(folder, W_OK) == 0)
            return QStringLiteral("%1/OSL_PIPE_%2_%3").arg(QLatin1String(folder)).arg(qulonglong(getuid())).arg(pipe);
    return QString();
}

enum class PipeSocket { Absent, Own, Foreign };

// Whose the pipe's socket is. Only a socket that the user owns, in a folder
// where no one else can put another in its place, is the user's own office:
// whoever listens on a socket of another user's would get the buyer's price
// list, orders and file names.
PipeSocket pipeSocket(const QString& pipe)
{
    const QString path = pipeSocketPath(pipe);
    // With no socket folder at all the pipe cannot be shown to be the user's, so it counts as
    // another's.
    if (path.isEmpty())
        return PipeSocket::Foreign;
    const QByteArray socketPath = QFile::encodeName(path);
    const QByteArray folderPath = QFile::encodeName(QFileInfo(path).path());
    struct stat folder {};
    // lstat does not follow a link, so a linked folder fails S_ISDIR. The folder must belong to
    // root or this user, and a folder that group or others may write needs the sticky bit, as a
    // 1777 /tmp has.
    if (lstat(folderPath.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)
        || (folder.st_uid != 0 && folder.st_uid != geteuid())
        || ((folder.st_mode & (S_IWGRP | S_IWOTH)) && !(folder.st_mode & S_ISVTX)))
        return PipeSocket::Foreign;
    struct stat entry {};
    if (lstat(socketPath.constData(), &entry) != 0)
        return errno == ENOENT ? PipeSocket::Absent : PipeSocket::Foreign;
    // Both conditions must hold: it is a socket, and its owner is the effective user id.
    return S_ISSOCK(entry.st_mode) && entry.st_uid == geteuid() ? PipeSocket::Own : PipeSocket::Foreign;
}

bool bootstrapLocal()
{
    // The local context is made once per process and kept for all later connections.
    if (localContext().is())
        return true;
    return guarded("UNO bootstrap", [] {
        // URE_BOOTSTRAP is set before the context is made, so the local UNO runtime reads the
        // office's own fundamentalrc.
        rtl::Bootstrap::set(OUString("URE_BOOTSTRAP"),
                            toO(QStringLiteral("vnd.sun.star.pathname:") + officeProgramDir() +
                                QStringLiteral("/fundamentalrc")));
        localContext() = cppu::defaultBootstrap_InitialComponentContext();
    });
}

// Forgets the connection; its bridge goes with the last handle using it.
void dropConnection()
{
    currentConnection().reset();
}

bool alive(const Connection& connection)
{
    try {
        // Any cheap remote call serves; an exception of any kind, such as an office that has
        // exited, counts as a dead connection.
        connection.desktop->getCurrentComponent();
        return true;
    } catch (...) {
        return false;
    }
}

// Connects to the office on the pipe; null when none answers there.
std::shared_ptr<Connection> connectPipe(const QString& pipe)
{
    if (!bootstrapLocal())
        return {};
    auto connection = std::make_shared<Connection>();
    connection->pipe = pipe;
    const bool ok = guarded("connect", [&] {
        const auto& local = localContext();
        auto connector = css::connection::Connector::create(local);
        // The pipe name must match the one in the office's --accept argument.
        auto link = connector->connect(toO(QStringLiteral("pipe,name=") + pipe));
        auto factory = css::bridge::BridgeFactory::create(local);
        // A bridge with no name over the urp protocol and no local instance provider.
        Reference<css::bridge::XBridge> bridge = factory->createBridge(OUString(), OUString("urp"), link, nullptr);
        connection->bridge.set(bridge, UNO_QUERY_THROW);
        // The remote context is asked for under the name the office's --accept string offers it
        // by.
        connection->remote.set(bridge->getInstance(OUString("StarOffice.ComponentContext")), UNO_QUERY_THROW);
        connection->desktop = css::frame::Desktop::create(connection->remote);
    });
    if (!ok)
        return {};
    // Expired entries are pruned first, so the list does not grow with every reconnection.
    allConnections().removeIf([](const std::weak_ptr<Connection>& weak) { return weak.expired(); });
    allConnections().append(connection);
    // shutdown is registered only once, and only once an application object exists; a connection
    // made before that registers nothing, and the next one made afterwards does.
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        qAddPostRoutine(shutdown);
        registered = true;
    }
    return connection;
}

std::shared_ptr<Connection> attach()
{
    const QString pipe = pipeName();
    auto& current = currentConnection();
    // A living connection on the same pipe is reused, so handles made earlier keep sharing one
    // bridge.
    if (current && current->pipe == pipe && alive(*current))
        return current;
    // current is null from here on, so the return below gives null whenever the socket is absent
    // or another's.
    dropConnection();
    if (pipeSocket(pipe) != PipeSocket::Own)
        return current;
    current = connectPipe(pipe);
    return current;
}

QString officeProgram()
{
    // A program from the options wins; otherwise soffice in the office's program folder if
    // executable, otherwise soffice looked up by name; an empty result fails startAndAttach.
    if (!Options().program.isEmpty())
        return ResolveProgram(Options().program);
    const QString beside = officeProgramDir() + QStringLiteral("/soffice");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return ResolveProgram(QStringLiteral("soffice"));
}

bool wantHeadless()
{
    switch (Options().headless) {
    case OfficeOptions::Headless::Always:
        return true;
    case OfficeOptions::Headless::Never:
        return false;
    case OfficeOptions::Headless::Auto:
        break;
    }
    // With Auto, the offscreen and minimal platforms and a session with neither DISPLAY nor
    // WAYLAND_DISPLAY set all run the office headless.
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal")
        return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::shared_ptr<Connection> startAndAttach()
{
    const QString program = officeProgram();
    if (program.isEmpty()) {
        fail(QStringLiteral("the office program was not found"));
        return {};
    }
    // The shared pipe's name is taken by someone else's socket, which the
    // office could not replace either: it listens on a pipe of its own, under
    // a name nobody can foresee.
    const QString shared = sharedPipeName();
    // The own pipe is made only once, while the shared name is still in use and its socket is
    // another's. Its name is the shared name, "_" and two random 64-bit numbers as 16 hex digits
    // each, 32 digits in all.
    if (pipeName() == shared && pipeSocket(shared) == PipeSocket::Foreign) {
        QRandomGenerator* random = QRandomGenerator::system();
        ownPipe().forName = shared;
        ownPipe().name = shared + QStringLiteral("_%1%2")
                                      .arg(random->generate64(), 16, 16, QLatin1Char('0'))
                                      .arg(random->generate64(), 16, 16, QLatin1Char('0'));
    }
    QStringList args;
    if (wantHeadless())
        args << QStringLiteral("--headless");
    // The program speaks Russian whatever the process locale (often C.UTF-8
    // on Linux), so does the office it starts, unless its user chose a
    // language for it.
    args << QStringLiteral("--invisible") << QStringLiteral("--nologo") << QStringLiteral("--norestore")
         << QStringLiteral("--nodefault") << QStringLiteral("--language=ru")
         << QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipeName());
    // A user installation from the options keeps the office's profile apart from the user's usual
    // one.
    if (!Options().profileUrl.isEmpty())
        args << QStringLiteral("-env:UserInstallation=") + Options().profileUrl;
    qint64 pid = 0;
    // The office is started detached, so it does not end with this process and is not waited for.
    if (!QProcess::startDetached(program, args, QString(), &pid)) {
        fail(QStringLiteral("the office program could not be started: %1").arg(program));
        return {};
    }
    g_startedPid = pid;
    QElapsedTimer timer;
    timer.start();
    // Polls attach every 200 ms on the calling thread until the office's socket is there and
    // answers, or startTimeoutMs passes; a 10000 ms timeout gives about 50 tries.
    for (;;) {
        if (auto connection = attach())
            return connection;
        if (timer.elapsed() > Options().startTimeoutMs) {
            fail(QStringLiteral("the office did not answer on its connection in time"));
            return {};
        }
        QThread::msleep(200);
    }
}

} // namespace

bool BridgeBuiltIn()
{
    return true;
}

qint64 StartedOfficePid()
{
    return g_startedPid;
}

// ---- handle data ---------------------------------------------------------------

namespace detail {

// One per Application handle, shared with the Workbooks handles made from it. visible also decides
// Hidden for books opened later; books and active cover only the books this handle opened or
// added.
struct AppData {
    std::shared_ptr<Connection> connection;
    int sheetsInNewWorkbook = 1;
    bool visible = false;
    QList<std::shared_ptr<BookData>> books;
    std::shared_ptr<BookData> active;
};

// Each book holds the connection, so the bridge stays up as long as any handle of the book does.
// textFormats caches by key whether a number format is a text format.
struct BookData {
    std::shared_ptr<Connection> connection;
    Reference<css::lang::XComponent> component;
    Reference<css::sheet::XSpreadsheetDocument> document;
    QHash<sal_Int32, bool> textFormats; // number format key -> is a text format
};

// index is what refreshSheet fetches the sheet anew by; rows and columns stay 0 until knowSize
// reads them.
struct SheetData {
    std::shared_ptr<BookData> book;
    Reference<css::sheet::XSpreadsheet> sheet;
    sal_Int32 index = 0; // the sheet's position in its workbook
    int rows = 0;    // size of the sheet, known on first use
    int columns = 0;
};

// area is 1-based in sheet coordinates, while positions inside range are 0-based and relative to
// its top-left cell.
struct RangeData {
    std::shared_ptr<SheetData> sheet;
    Area area;
    Reference<css::table::XCellRange> range;
};

} // namespace detail

namespace {

using detail::AppData;
using detail::BookData;
using detail::RangeData;
using detail::SheetData;

// Null when the component is not a model; the callers check for that.
Reference<css::frame::XModel> modelOf(const BookData& book)
{
    return Reference<css::frame::XModel>(book.component, UNO_QUERY);
}

void showBook(const BookData& book, bool visible)
{
    // Each step may be null, for instance for a book without a window; the walk then stops without
    // an error.
    auto model = modelOf(book);
    if (!model.is())
        return;
    auto controller = model->getCurrentController();
    if (!controller.is())
        return;
    auto frame = controller->getFrame();
    if (!frame.is())
        return;
    auto window = frame->getContainerWindow();
    if (!window.is())
        return;
    window->setVisible(visible);
    if (visible) {
        Reference<css::awt::XTopWindow> top(window, UNO_QUERY);
        if (top.is())
            top->toFront();
    }
}

std::shared_ptr<BookData> makeBook(const std::shared_ptr<Connection>& connection,
                                   const Reference<css::lang::XComponent>& component)
{
    Reference<css::sheet::XSpreadsheetDocument> document(component, UNO_QUERY);
    // A loaded document that is not a spreadsheet is closed before the error, so it does not stay
    // open in the office.
    if (!document.is()) {
        Reference<css::util::XCloseable> closeable(component, UNO_QUERY);
        if (closeable.is())
            closeable->close(true);
        raise("not a spreadsheet");
    }
    auto book = std::make_shared<BookData>();
    book->connection = connection;
    book->component = component;
    book->document = document;
    return book;
}

bool isTextFormat(BookData& book, sal_Int32 key)
{
    // The cache avoids one remote call per format part every time values are put into a range.
    auto known = book.textFormats.constFind(key);
    if (known != book.textFormats.constEnd())
        return *known;
    Reference<css::util::XNumberFormatsSupplier> supplier(book.component, UNO_QUERY_THROW);
    auto format = supplier->getNumberFormats()->getByKey(key);
    sal_Int16 type = 0;
    format->getPropertyValue(OUString("Type")) >>= type;
    // Type is a set of flag bits, so a format is a text format whenever its TEXT bit is set.
    const bool text = (type & css::util::NumberFormat::TEXT) != 0;
    book.textFormats.insert(key, text);
    return text;
}

css::table::CellRangeAddress addressOf(const RangeData& range)
{
    Reference<css::sheet::XCellRangeAddressable> addressable(range.range, UNO_QUERY_THROW);
    return addressable->getRangeAddress();
}

// Which cells of the range carry a text number format, row by row.
QList<QList<bool>> textCells(const RangeData& range)
{
    // Every cell starts as not a text cell; only the format parts whose format is a text format
    // mark their cells.
    const int rows = range.area.rows();
    const int columns = range.area.columns();
    QList<QList<bool>> mask(rows, QList<bool>(columns, false));
    Reference<css::sheet::XCellFormatRangesSupplier> supplier(range.range, UNO_QUERY_THROW);
    auto parts = supplier->getCellFormatRanges();
    const auto origin = addressOf(range);
    for (sal_Int32 i = 0; i < parts->getCount(); ++i) {
        Reference<css::beans::XPropertySet> part(parts->getByIndex(i), UNO_QUERY_THROW);
        sal_Int32 key = 0;
        part->getPropertyValue(OUString("NumberFormat")) >>= key;
        if (!isTextFormat(*range.sheet->book, key))
            continue;
        Reference<css::sheet::XCellRangeAddressable> at(part, UNO_QUERY_THROW);
        const auto a = at->getRangeAddress();
        for (sal_Int32 r = a.StartRow; r <= a.EndRow; ++r)
            for (sal_Int32 c = a.StartColumn; c <= a.EndColumn; ++c) {
                // Positions are made relative to the range's origin, and cells outside the range
                // are left out; e.g. with origin row 4, sheet row 6 is mask row 2.
                const int rr = r - origin.StartRow;
                const int cc = c - origin.StartColumn;
                if (rr >= 0 && rr < rows && cc >= 0 && cc < columns)
                    mask[rr][cc] = true;
            }
    }
    return mask;
}

Any cellAny(const QVariant& value, bool textCell)
{
    // An invalid or null value is written as an empty text.
    if (!value.isValid() || value.isNull())
        return Any(OUString());
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Numeric types go in as numbers even in a text-format cell.
        return Any(value.toDouble());
    default:
        break;
    }
    const QString text = value.toString();
    double number = 0;
    // In a text-format cell a text such as "007" stays "007"; elsewhere it becomes the number 7.
    if (!textCell && plainNumber(text, number))
        return Any(number);
    return Any(toO(text));
}

// Rows of the data array are sent in blocks so that a very long table never
// needs the whole array twice over in memory.
constexpr int kRowsPerBlock = 4096;

template <typename ValueAt>
void putValues(const RangeData& range, ValueAt valueAt)
{
    const int rows = range.area.rows();
    const int columns = range.area.columns();
    const auto mask = textCells(range);
    // Example: 10000 rows go in three blocks, rows 0 to 4095, 4096 to 8191 and 8192 to 9999 (1808
    // rows).
    for (int first = 0; first < rows; first += kRowsPerBlock) {
        const int count = std::min(kRowsPerBlock, rows - first);
        Sequence<Sequence<Any>> data(count);
        auto* out = data.getArray();
        for (int r = 0; r < count; ++r) {
            Sequence<Any> row(columns);
            auto* cells = row.getArray();
            for (int c = 0; c < columns; ++c)
                cells[c] = cellAny(valueAt(first + r, c), mask[first + r][c]);
            out[r] = row;
        }
        // The block is taken by its position inside the range, not on the sheet.
        auto block = range.range->getCellRangeByPosition(0, first, columns - 1, first + count - 1);
        Reference<css::sheet::XCellRangeData> sink(block, UNO_QUERY_THROW);
        sink->setDataArray(data);
    }
}

sal_Int32 lineWidthOf(int weight)
{
    // Each width falls into the band automationBorder maps back to the same weight: 2 to Hairline,
    // 26 to Thin, 53 to Medium and 79 to Thick; unknown weights count as Thin.
    switch (weight) {
    case border::Hairline:
        return 2;
    case border::Medium:
        return 53;
    case border::Thick:
        return 79;
    default:
        return 26;
    }
}

sal_Int16 lineStyleOf(int style)
{
    namespace bls = css::table::BorderLineStyle;
    // A style that is not known is drawn solid.
    switch (style) {
    case border::Dash:
        return bls::DASHED;
    case border::Dot:
        return bls::DOTTED;
    case border::Double:
        return bls::DOUBLE;
    case border::DashDot:
        return bls::DASH_DOT;
    case border::DashDotDot:
        return bls::DASH_DOT_DOT;
    case border::None:
        return bls::NONE;
    default:
        return bls::SOLID;
    }
}

std::pair<int, int> automationBorder(const css::table::BorderLine2& line)
{
    namespace bls = css::table::BorderLineStyle;
    // When LineWidth is zero the outer and inner widths are added up instead.
    const sal_Int32 width = line.LineWidth ? line.LineWidth : line.OuterLineWidth + line.InnerLineWidth;
    if (line.LineStyle == bls::NONE || width == 0)
        return {border::None, 0};
    int style = border::Continuous;
    switch (line.LineStyle) {
    case bls::DASHED:
        style = border::Dash;
        break;
    case bls::DOTTED:
        style = border::Dot;
        break;
    case bls::DOUBLE:
    case bls::DOUBLE_THIN:
        style = border::Double;
        break;
    case bls::DASH_DOT:
        style = border::DashDot;
        break;
    case bls::DASH_DOT_DOT:
        style = border::DashDotDot;
        break;
    default:
        break;
    }
    // Bands of width: up to 10 is Hairline, up to 39 Thin, up to 66 Medium, anything wider Thick;
    // e.g. 53 gives Medium.
    int weight = border::Thick;
    if (width <= 10)
        weight = border::Hairline;
    else if (width <= 39)
        weight = border::Thin;
    else if (width <= 66)
        weight = border::Medium;
    return {style, weight};
}

// Width of one character of the standard font (the digit zero of a 10 pt
// sans-serif face) in 1/100 mm: the unit of column widths.
constexpr double kCharWidth = 5.56 * 2540.0 / 72.0;
// 1/100 mm to points: a height of 500 is 500 × 72 / 2540, about 14.17 pt. kCharWidth is about
// 196.1, so a width of 2000 is about 10.2 characters.
constexpr double kPointsPerHmm = 72.0 / 2540.0;

Reference<css::beans::XPropertySet> rowProps(const SheetData& sheet, int row)
{
    Reference<css::table::XColumnRowRange> rr(sheet.sheet, UNO_QUERY_THROW);
    // Rows and columns are 1-based here and 0-based in the office.
    return Reference<css::beans::XPropertySet>(rr->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
}

Reference<css::beans::XPropertySet> columnProps(const SheetData& sheet, int column)
{
    Reference<css::table::XColumnRowRange> rr(sheet.sheet, UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(rr->getColumns()->getByIndex(column - 1), UNO_QUERY_THROW);
}

void knowSize(SheetData& sheet)
{
    // The size is read once per sheet handle; while rows is 0 it has not been read yet.
    if (sheet.rows > 0)
        return;
    Reference<css::sheet::XCellRangeAddressable> addressable(sheet.sheet, UNO_QUERY_THROW);
    const auto a = addressable->getRangeAddress();
    // A sheet object's address spans the whole sheet, so its last row and column give the size.
    sheet.rows = a.EndRow + 1;
    sheet.columns = a.EndColumn + 1;
}

// LibreOffice moves the area of a sheet object along with cells that are
// inserted or deleted, so that the object no longer reaches the whole sheet:
// after such a change the sheet is fetched anew.
void refreshSheet(SheetData& sheet)
{
    // The sheet is fetched anew by its index, which must still be the sheet's position in the
    // workbook.
    Reference<css::container::XIndexAccess> sheets(sheet.book->document->getSheets(), UNO_QUERY_THROW);
    sheet.sheet.set(sheets->getByIndex(sheet.index), UNO_QUERY_THROW);
}

std::shared_ptr<RangeData> makeRange(const std::shared_ptr<SheetData>& sheet, Area area)
{
    knowSize(*sheet);
    // Whole rows reach over every column of the sheet, and whole columns over every row.
    if (area.wholeRows) {
        area.left = 1;
        area.right = sheet->columns;
    }
    if (area.wholeColumns) {
        area.top = 1;
        area.bottom = sheet->rows;
    }
    // Only the bottom and right edges are checked against the sheet's size.
    if (area.bottom > sheet->rows || area.right > sheet->columns)
        raise("address outside the sheet");
    auto range = std::make_shared<RangeData>();
    range->sheet = sheet;
    range->area = area;
    // The 1-based area becomes 0-based positions on the sheet.
    range->range = sheet->sheet->getCellRangeByPosition(area.left - 1, area.top - 1, area.right - 1, area.bottom - 1);
    return range;
}

Reference<css::sheet::XSheetCellCursor> mergeCursor(const RangeData& range)
{
    // A cursor on the range's top-left cell widened to the merged area that holds it; an unmerged
    // cell stays a single cell.
    auto first = range.range->getCellRangeByPosition(0, 0, 0, 0);
    Reference<css::sheet::XSheetCellRange> cell(first, UNO_QUERY_THROW);
    auto cursor = range.sheet->sheet->createCursorByRange(cell);
    cursor->collapseToMergedArea();
    return cursor;
}

Area areaOf(const css::table::CellRangeAddress& a)
{
    // 0-based addresses become the 1-based area; the whole-rows and whole-columns flags keep their
    // defaults.
    Area area;
    area.top = a.StartRow + 1;
    area.bottom = a.EndRow + 1;
    area.left = a.StartColumn + 1;
    area.right = a.EndColumn + 1;
    return area;
}

} // namespace

// ---- Application -----------------------------------------------------------------

Application Application::Attach()
{
    Application app;
    // Never starts an office: with no answering office of the user's own the handle is null.
    if (auto connection = attach()) {
        app.d = std::make_shared<AppData>();
        app.d->connection = connection;
    }
    return app;
}

Application Application::Connect()
{
    Application app = Attach();
    if (!app.IsNull())
        return app;
    // Only when no running office answers is one started and waited for.
    if (auto connection = startAndAttach()) {
        app.d = std::make_shared<AppData>();
        app.d->connection = connection;
    }
    return app;
}

bool Application::SetVisible(bool visible)
{
    if (!d)
        return false;
    // The setting is kept before the windows are changed, so books opened later follow it even if
    // showing a book failed.
    d->visible = visible;
    return guarded("Visible", [&] {
        for (const auto& book : d->books)
            showBook(*book, visible);
    });
}

bool Application::SetSheetsInNewWorkbook(int count)
{
    // A count outside 1 to 255 is refused without setting LastError.
    if (!d || count < 1 || count > 255)
        return false;
    d->sheetsInNewWorkbook = count;
    return true;
}

Workbooks Application::GetWorkbooks() const
{
    Workbooks books;
    // The Workbooks handle shares this handle's data, so books it opens or adds are listed here
    // and become the active one.
    books.d = d;
    return books;
}

Workbook Application::ActiveWorkbook() const
{
    Workbook book;
    // The book this handle last opened or added, not the office's current document; null when
    // there is none.
    if (d)
        book.d = d->active;
    return book;
}

bool Application::Quit()
{
    if (!d)
        return false;
    // The connection is copied out first because d is reset below.
    auto connection = d->connection;
    // The office may end the connection while terminating, which surfaces as an exception and is
    // ignored; Quit then still answers true.
    try {
        connection->desktop->terminate();
    } catch (...) {
        // The connection goes down with the office.
    }
    // Only the shared connection in use is dropped; another connection of this handle goes when
    // its last holder does.
    if (currentConnection() == connection)
        dropConnection();
    d.reset();
    return true;
}

// ---- Workbooks ---------------------------------------------------------------------

Workbook Workbooks::Open(const QString& path) const
{
    Workbook book;
    if (!d)
        return book;
    // A missing file or a folder fails here, before any remote call.
    if (!QFileInfo(path).isFile()) {
        fail(QStringLiteral("no such file: %1").arg(path));
        return book;
    }
    guarded("Open", [&] {
        // The document opens hidden unless the application was made visible, never runs its macros
        // and does not update its links.
        const css::beans::PropertyValue list[] = {
            prop("Hidden", Any(!d->visible)),
            prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
            prop("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
        };
        const Sequence<css::beans::PropertyValue> props(list, sal_Int32(std::size(list)));
        Reference<css::frame::XComponentLoader> loader(d->connection->desktop, UNO_QUERY_THROW);
        // "_blank" loads the document into a new frame of its own.
        auto component = loader->loadComponentFromURL(toO(fileUrl(path)), OUString("_blank"), 0, props);
        if (!component.is())
            raise("the file could not be loaded");
        book.d = makeBook(d->connection, component);
        d->books.append(book.d);
        d->active = book.d;
    });
    return book;
}

Workbook Workbooks::Add() const
{
    Workbook book;
    if (!d)
        return book;
    guarded("Add", [&] {
        const css::beans::PropertyValue list[] = {prop("Hidden", Any(!d->visible))};
        const Sequence<css::beans::PropertyValue> props(list, 1);
        Reference<css::frame::XComponentLoader> loader(d->connection->desktop, UNO_QUERY_THROW);
        auto component = loader->loadComponentFromURL(OUString("private:factory/scalc"), OUString("_blank"), 0, props);
        if (!component.is())
            raise("no new workbook");
        auto data = makeBook(d->connection, component);
        auto sheets = data->document->getSheets();
        Reference<css::container::XIndexAccess> indexed(sheets, UNO_QUERY_THROW);
        int count = indexed->getCount();
        // Names "Sheet1", "Sheet2", ... are tried in turn, skipping any a sheet already has, and
        // each new sheet goes to the end; e.g. one existing sheet and a wish for 3 add two sheets
        // at positions 1 and 2.
        for (int n = 1; count < d->sheetsInNewWorkbook; ++n) {
            const OUString name = toO(QStringLiteral("Sheet%1").arg(n));
            if (!sheets->hasByName(name))
                sheets->insertNewByName(name, sal_Int16(count++));
        }
        // Surplus sheets are removed from the end.
        while (count > d->sheetsInNewWorkbook) {
            Reference<css::container::XNamed> last(indexed->getByIndex(--count), UNO_QUERY_THROW);
            sheets->removeByName(last->getName());
        }
        book.d = data;
        d->books.append(book.d);
        d->active = book.d;
    });
    return book;
}

namespace {

// The local file of a document's URL, in the form that names it uniquely.
QString localFile(const OUString& url)
{
    const QUrl parsed(toQ(url));
    if (url.isEmpty() || !parsed.isLocalFile())
        return QString();
    const QFileInfo info(parsed.toLocalFile());
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

Workbook Workbooks::Find(const QString& path) const
{
    Workbook book;
    if (!d)
        return book;
    const QFileInfo info(path);
    // The wanted path is canonical when the file exists, otherwise absolute, the same form
    // localFile gives a document's URL.
    const QString wanted = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    guarded("Find", [&] {
        Reference<css::container::XEnumerationAccess> open(d->connection->desktop->getComponents(), UNO_QUERY_THROW);
        auto each = open->createEnumeration();
        while (each->hasMoreElements()) {
            Reference<css::frame::XModel> model(each->nextElement(), UNO_QUERY);
            Reference<css::sheet::XSpreadsheetDocument> document(model, UNO_QUERY);
            // Documents that are not spreadsheets or are not saved to a local file never match.
            if (!document.is() || localFile(model->getURL()) != wanted)
                continue;
            // The found book is not added to this handle's books and does not become the active
            // one, so SetVisible does not touch it.
            auto data = std::make_shared<BookData>();
            data->connection = d->connection;
            data->component.set(model, UNO_QUERY_THROW);
            data->document = document;
            book.d = data;
            return;
        }
    });
    return book;
}

// ---- Workbook ----------------------------------------------------------------------

namespace {

QString filterFor(const QString& path)
{
    // The letter case of the extension does not matter; "xls", no extension at all and any other
    // extension get the Excel 97 filter.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"xlt")
        return QStringLiteral("MS Excel 97 Vorlage/Template");
    if (ext == u"xlsx")
        return QStringLiteral("Calc MS Excel 2007 XML");
    if (ext == u"ods")
        return QStringLiteral("calc8");
    if (ext == u"ots")
        return QStringLiteral("calc8_template");
    if (ext == u"csv")
        return QStringLiteral("Text - txt - csv (StarCalc)");
    return QStringLiteral("MS Excel 97");
}

} // namespace

bool Workbook::Save()
{
    // Stores the document under the URL and format it already has.
    return d && guarded("Save", [&] {
               Reference<css::frame::XStorable> storable(d->component, UNO_QUERY_THROW);
               storable->store();
           });
}

bool Workbook::SaveAs(const QString& path)
{
    if (!d || path.isEmpty())
        return false;
    return guarded("SaveAs", [&] {
        const css::beans::PropertyValue list[] = {
            prop("FilterName", Any(toO(filterFor(path)))),
            prop("Overwrite", Any(true)),
        };
        const Sequence<css::beans::PropertyValue> props(list, sal_Int32(std::size(list)));
        Reference<css::frame::XStorable> storable(d->component, UNO_QUERY_THROW);
        // Overwrite lets an existing file at the path be replaced.
        storable->storeAsURL(toO(fileUrl(path)), props);
    });
}

bool Workbook::Close()
{
    if (!d)
        return false;
    const bool ok = guarded("Close", [&] {
        // A document that cannot be closed is disposed instead.
        Reference<css::util::XCloseable> closeable(d->component, UNO_QUERY);
        if (closeable.is())
            closeable->close(true);
        else
            d->component->dispose();
    });
    // The handle becomes null even when closing failed.
    d.reset();
    return ok;
}

QString Workbook::Path() const
{
    QString path;
    if (d)
        guarded("Path", [&] {
            // Empty when the book has no model or is not saved to a local file.
            if (auto model = modelOf(*d); model.is())
                path = localFile(model->getURL());
        });
    return path;
}

std::optional<bool> Workbook::IsModified() const
{
    // Stays empty when the question could not be asked.
    std::optional<bool> modified;
    if (d)
        guarded("Modified", [&] {
            Reference<css::util::XModifiable> modifiable(d->component, UNO_QUERY_THROW);
            modified = bool(modifiable->isModified());
        });
    return modified;
}

Sheets Workbook::Worksheets() const
{
    Sheets sheets;
    sheets.d = d;
    return sheets;
}

Sheet Workbook::ActiveSheet() const
{
    Sheet sheet;
    if (!d)
        return sheet;
    guarded("ActiveSheet", [&] {
        auto data = std::make_shared<SheetData>();
        data->book = d;
        auto model = modelOf(*d);
        // A book without a controller, or whose controller has no spreadsheet view, falls back to
        // its first sheet.
        Reference<css::sheet::XSpreadsheetView> view(model.is() ? model->getCurrentController() : nullptr, UNO_QUERY);
        if (view.is())
            data->sheet = view->getActiveSheet();
        if (!data->sheet.is()) {
            Reference<css::container::XIndexAccess> sheets(d->document->getSheets(), UNO_QUERY_THROW);
            data->sheet.set(sheets->getByIndex(0), UNO_QUERY_THROW);
        }
        Reference<css::sheet::XCellRangeAddressable> at(data->sheet, UNO_QUERY_THROW);
        // The sheet's position comes from its address, so refreshSheet can find it again.
        data->index = at->getRangeAddress().Sheet;
        sheet.d = data;
    });
    return sheet;
}

// ---- Sheets ------------------------------------------------------------------------

int Sheets::Count() const
{
    // 0 both for a failed call and for a null handle.
    int count = 0;
    if (d)
        guarded("Count", [&] {
            Reference<css::container::XIndexAccess> sheets(d->document->getSheets(), UNO_QUERY_THROW);
            count = sheets->getCount();
        });
    return count;
}

Sheet Sheets::Item(int number) const
{
    Sheet sheet;
    if (!d)
        return sheet;
    guarded("Item", [&] {
        Reference<css::container::XIndexAccess> sheets(d->document->getSheets(), UNO_QUERY_THROW);
        auto data = std::make_shared<SheetData>();
        data->book = d;
        // Sheets are counted from 1; an out-of-range number makes getByIndex throw, and a null
        // handle comes back with LastError set.
        data->sheet.set(sheets->getByIndex(number - 1), UNO_QUERY_THROW);
        data->index = number - 1;
        sheet.d = data;
    });
    return sheet;
}

// ---- Sheet -------------------------------------------------------------------------

bool Sheet::Activate()
{
    return d && guarded("Activate", [&] {
               auto model = modelOf(*d->book);
               // Needs the book's current controller to be a spreadsheet view; otherwise the query
               // throws and the call answers false.
               Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
               view->setActiveSheet(d->sheet);
           });
}

QString Sheet::Name() const
{
    QString name;
    if (d)
        guarded("Name", [&] {
            Reference<css::container::XNamed> named(d->sheet, UNO_QUERY_THROW);
            name = toQ(named->getName());
        });
    return name;
}

Range Sheet::GetRange(const QString& address) const
{
    Range range;
    if (!d)
        return range;
    // An address that does not parse fails locally with LastError set; one outside the sheet fails
    // in makeRange.
    const auto area = ParseAddress(address);
    if (!area) {
        fail(QStringLiteral("not an address: %1").arg(address));
        return range;
    }
    guarded("Range", [&] { range.d = makeRange(d, *area); });
    return range;
}

Range Sheet::Cell(int row, int column) const
{
    Range range;
    // Row or column below 1 gives a null range without setting LastError.
    if (!d || row < 1 || column < 1)
        return range;
    Area area;
    area.top = area.bottom = row;
    area.left = area.right = column;
    guarded("Cells", [&] { range.d = makeRange(d, area); });
    return range;
}

bool Sheet::LastCell(int& row, int& column) const
{
    return d && guarded("LastCell", [&] {
               auto cursor = d->sheet->createCursor();
               Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
               // The cursor goes to the last cell of the used area; its 0-based end becomes the
               // 1-based row and column.
               used->gotoEndOfUsedArea(false);
               Reference<css::sheet::XCellRangeAddressable> at(cursor, UNO_QUERY_THROW);
               const auto a = at->getRangeAddress();
               row = a.EndRow + 1;
               column = a.EndColumn + 1;
           });
}

std::optional<double> Sheet::RowHeight(int row) const
{
    std::optional<double> points;
    if (d)
        guarded("RowHeight", [&] {
            sal_Int32 height = 0;
            rowProps(*d, row)->getPropertyValue(OUString("Height")) >>= height;
            // The height in 1/100 mm becomes points, e.g. 500 gives about 14.17.
            points = height * kPointsPerHmm;
        });
    return points;
}

bool Sheet::SetRowHeight(int row, double points)
{
    return d && points >= 0 && guarded("RowHeight", [&] {
               // Points are rounded to whole 1/100 mm, e.g. 15 pt gives 529.
               rowProps(*d, row)->setPropertyValue(OUString("Height"), Any(sal_Int32(std::lround(points / kPointsPerHmm))));
           });
}

std::optional<double> Sheet::ColumnWidth(int column) const
{
    std::optional<double> characters;
    if (d)
        guarded("ColumnWidth", [&] {
            sal_Int32 width = 0;
            columnProps(*d, column)->getPropertyValue(OUString("Width")) >>= width;
            // The width in 1/100 mm becomes characters of kCharWidth, e.g. 2000 gives about 10.2.
            characters = width / kCharWidth;
        });
    return characters;
}

bool Sheet::SetColumnWidth(int column, double characters)
{
    return d && characters >= 0 && guarded("ColumnWidth", [&] {
               // Characters are rounded to whole 1/100 mm, e.g. 10 characters give 1961.
               columnProps(*d, column)->setPropertyValue(OUString("Width"),
                                                         Any(sal_Int32(std::lround(characters * kCharWidth))));
           });
}

// ---- Range -------------------------------------------------------------------------

Area Range::GetArea() const
{
    return d ? d->area : Area();
}

QString Range::Address() const
{
    return d ? FormatAddress(d->area) : QString();
}

Sheet Range::Parent() const
{
    Sheet sheet;
    if (d)
        sheet.d = d->sheet;
    return sheet;
}

bool Range::SetValue(const QVariant& value)
{
    return d && guarded("Value", [&] {
               // A merged area holds its value in its first cell only.
               bool oneArea = false;
               // A single cell never needs the check.
               if (d->area.rows() > 1 || d->area.columns() > 1) {
                   Reference<css::sheet::XCellRangeAddressable> at(mergeCursor(*d), UNO_QUERY_THROW);
                   const Area merged = areaOf(at->getRangeAddress());
                   oneArea = merged.top == d->area.top && merged.left == d->area.left &&
                             merged.bottom == d->area.bottom && merged.right == d->area.right;
               }
               // Only a range that is exactly one merged area gets the value in its first cell
               // alone: A1:B2 merged gives A1 the value and empties B1, A2 and B2; any other range
               // gets the value in every cell.
               putValues(*d, [&](int r, int c) { return oneArea && (r || c) ? QVariant() : value; });
           });
}

bool Range::SetValues(const QList<QStringList>& rows)
{
    return d && guarded("Value", [&] {
               // Missing rows or columns empty their cells, and values beyond the range are
               // ignored; e.g. rows {"1","2"},{"3"} on A1:B2 leave B2 empty.
               putValues(*d, [&](int r, int c) -> QVariant {
                   if (r < rows.size() && c < rows[r].size())
                       return rows[r][c];
                   return QVariant();
               });
           });
}

std::optional<QVariant> Range::Value() const
{
    std::optional<QVariant> value;
    if (!d)
        return value;
    // Only a single cell has a value to read; a larger range fails with LastError set.
    if (d->area.rows() != 1 || d->area.columns() != 1) {
        fail(QStringLiteral("Value: more than one cell"));
        return value;
    }
    guarded("Value", [&] {
        Reference<css::table::XCell> cell(d->range->getCellByPosition(0, 0), UNO_QUERY_THROW);
        // A cell holding an error fails the call instead of giving a value.
        if (cell->getError() != 0)
            raise("the cell holds an error");
        Reference<css::sheet::XCellRangeData> data(d->range, UNO_QUERY_THROW);
        const auto array = data->getDataArray();
        const Any& any = array[0][0];
        double number = 0;
        OUString text;
        // A number comes back as a double, a text as a string, and anything else as an empty
        // string.
        if (any >>= number)
            value = QVariant(number);
        else if (any >>= text)
            value = QVariant(toQ(text));
        else
            value = QVariant(QString());
    });
    return value;
}

bool Range::SetFormula(const QString& formula)
{
    return d && guarded("Formula", [&] {
               // Each cell gets the same formula text, with no shifting of its references.
               for (int r = 0; r < d->area.rows(); ++r)
                   for (int c = 0; c < d->area.columns(); ++c)
                       d->range->getCellByPosition(c, r)->setFormula(toO(formula));
           });
}

QString Range::Formula() const
{
    QString formula;
    if (d)
        guarded("Formula", [&] {
            Reference<css::table::XCell> cell(d->range->getCellByPosition(0, 0), UNO_QUERY_THROW);
            // Reads the top-left cell only; a cell without a formula gives an empty string.
            if (cell->getType() == css::table::CellContentType_FORMULA)
                formula = toQ(cell->getFormula());
        });
    return formula;
}

bool Range::SetNumberFormat(const QString& format)
{
    return d && guarded("NumberFormat", [&] {
               Reference<css::util::XNumberFormatsSupplier> supplier(d->sheet->book->component, UNO_QUERY_THROW);
               auto formats = supplier->getNumberFormats();
               // Format codes are read in the en-US locale, so the decimal and thousands
               // separators are those of that locale.
               const css::lang::Locale locale(OUString("en"), OUString("US"), OUString());
               sal_Int32 key = formats->queryKey(toO(format), locale, false);
               // queryKey answers a negative key when the code is not yet known in the book, and
               // it is then added.
               if (key < 0)
                   key = formats->addNew(toO(format), locale);
               Reference<css::beans::XPropertySet> props(d->range, UNO_QUERY_THROW);
               props->setPropertyValue(OUString("NumberFormat"), Any(key));
           });
}

QString Range::NumberFormat() const
{
    QString code;
    if (d)
        guarded("NumberFormat", [&] {
            // The code is that of the top-left cell only.
            Reference<css::beans::XPropertySet> cell(d->range->getCellByPosition(0, 0), UNO_QUERY_THROW);
            sal_Int32 key = 0;
            cell->getPropertyValue(OUString("NumberFormat")) >>= key;
            Reference<css::util::XNumberFormatsSupplier> supplier(d->sheet->book->component, UNO_QUERY_THROW);
            OUString text;
            supplier->getNumberFormats()->getByKey(key)->getPropertyValue(OUString("FormatString")) >>= text;
            code = toQ(text);
        });
    return code;
}

bool Range::Merge()
{
    return d && guarded("Merge", [&] {
               Reference<css::util::XMergeable> mergeable(d->range, UNO_QUERY_THROW);
               // The cells are merged into one area.
               mergeable->merge(true);
           });
}

std::optional<bool> Range::MergeCells() const
{
    std::optional<bool> merged;
    if (d)
        guarded("MergeCells", [&] {
            // Merged when the area around the top-left cell spans more than one row or column.
            Reference<css::sheet::XCellRangeAddressable> at(mergeCursor(*d), UNO_QUERY_THROW);
            const auto a = at->getRangeAddress();
            merged = a.EndRow > a.StartRow || a.EndColumn > a.StartColumn;
        });
    return merged;
}

Range Range::MergeArea() const
{
    Range area;
    if (d)
        guarded("MergeArea", [&] {
            Reference<css::sheet::XCellRangeAddressable> at(mergeCursor(*d), UNO_QUERY_THROW);
            // The merged area is made into a range of the same sheet and checked like any other
            // address.
            area.d = makeRange(d->sheet, areaOf(at->getRangeAddress()));
        });
    return area;
}

bool Range::SetBorders(int lineStyle, int weight)
{
    return d && guarded("Borders", [&] {
               css::table::BorderLine2 line;
               line.Color = 0;
               line.LineStyle = lineStyleOf(lineStyle);
               // Setting no border makes the line width 0 whatever weight is given.
               line.LineWidth = lineStyle == border::None ? 0 : lineWidthOf(weight);
               css::table::TableBorder2 borders;
               // The same line goes on the outer edges and on the inner lines between cells.
               borders.TopLine = borders.BottomLine = borders.LeftLine = borders.RightLine = line;
               borders.HorizontalLine = borders.VerticalLine = line;
               borders.IsTopLineValid = borders.IsBottomLineValid = true;
               borders.IsLeftLineValid = borders.IsRightLineValid = true;
               borders.IsHorizontalLineValid = borders.IsVerticalLineValid = true;
               borders.IsDistanceValid = false;
               Reference<css::beans::XPropertySet> props(d->range, UNO_QUERY_THROW);
               props->setPropertyValue(OUString("TableBorder2"), Any(borders));
           });
}

std::optional<std::pair<int, int>> Range::Borders() const
{
    std::optional<std::pair<int, int>> common;
    if (!d)
        return common;
    // Each cell keeps its own four lines; the range's lines are those of its cells.
    guarded("Borders", [&] {
        // Collects the four sides of each cell into one style and weight pair.
        std::optional<std::pair<int, int>> seen;
        for (int r = 0; r < d->area.rows(); ++r)
            for (int c = 0; c < d->area.columns(); ++c) {
                Reference<css::beans::XPropertySet> cell(d->range->getCellByPosition(c, r), UNO_QUERY_THROW);
                for (const char* side : {"TopBorder2", "BottomBorder2", "LeftBorder2", "RightBorder2"}) {
                    css::table::BorderLine2 line;
                    cell->getPropertyValue(OUString::createFromAscii(side)) >>= line;
                    const auto found = automationBorder(line);
                    // At the first side that differs the lambda returns, so common stays empty
                    // while the call still counts as success and LastError is cleared.
                    if (seen && *seen != found)
                        return;
                    seen = found;
                }
            }
        common = seen;
    });
    return common;
}

bool Range::Insert()
{
    return d && guarded("Insert", [&] {
               Reference<css::sheet::XCellRangeMovement> mover(d->sheet->sheet, UNO_QUERY_THROW);
               // More rows than columns inserts to the right, otherwise down: A1:A3 shifts cells
               // right, A1:C1 shifts them down.
               auto mode = css::sheet::CellInsertMode_DOWN;
               if (d->area.wholeRows)
                   mode = css::sheet::CellInsertMode_ROWS;
               else if (d->area.wholeColumns)
                   mode = css::sheet::CellInsertMode_COLUMNS;
               else if (d->area.rows() > d->area.columns())
                   mode = css::sheet::CellInsertMode_RIGHT;
               mover->insertCells(addressOf(*d), mode);
               // Inserting moves the sheet object's area, so it is fetched anew.
               refreshSheet(*d->sheet);
           });
}

bool Range::Delete()
{
    return d && guarded("Delete", [&] {
               Reference<css::sheet::XCellRangeMovement> mover(d->sheet->sheet, UNO_QUERY_THROW);
               const auto address = addressOf(*d);
               // As with Insert: more rows than columns deletes to the left, otherwise up.
               auto mode = css::sheet::CellDeleteMode_UP;
               if (d->area.wholeRows) {
                   mode = css::sheet::CellDeleteMode_ROWS;
               } else if (d->area.wholeColumns) {
                   mode = css::sheet::CellDeleteMode_COLUMNS;
               } else if (d->area.rows() > d->area.columns()) {
                   mode = css::sheet::CellDeleteMode_LEFT;
                   if (address.StartColumn == 0) {
                       // LibreOffice removes cells to the left from column A
                       // by deleting whole columns as well: the block is
                       // cleared and the used cells to its right are moved
                       // over it instead.
                       Reference<css::sheet::XSheetOperation> cells(d->range, UNO_QUERY_THROW);
                       cells->clearContents(1023); // every kind of content and format
                       auto cursor = d->sheet->sheet->createCursor();
                       Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
                       used->gotoEndOfUsedArea(false);
                       Reference<css::sheet::XCellRangeAddressable> end(cursor, UNO_QUERY_THROW);
                       const sal_Int32 lastColumn = end->getRangeAddress().EndColumn;
                       // With no used column to the right of the block, the cleared block stays
                       // empty.
                       if (lastColumn > address.EndColumn) {
                           const css::table::CellRangeAddress right(address.Sheet, address.EndColumn + 1, address.StartRow,
                                                                    lastColumn, address.EndRow);
                           // The cells to the right of the block move to column A at the block's
                           // first row; e.g. deleting A2:A5 on a sheet used up to column D moves
                           // B2:D5 to A2.
                           mover->moveRange(css::table::CellAddress(address.Sheet, 0, address.StartRow), right);
                       }
                       // After the move the sheet is fetched anew and the usual removal is
                       // skipped.
                       refreshSheet(*d->sheet);
                       return;
                   }
               }
               mover->removeRange(address, mode);
               refreshSheet(*d->sheet);
           });
}

} // namespace calc
