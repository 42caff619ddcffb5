/*
 * Runs a LibreOffice private to this test program. The constructor sets the automation options, a
 * pipe named after this process id and the temporary profile, before any connection is made; start
 * connects on first call. The destructor quits the office, then polls /proc for up to 15 seconds
 * and kills the process and its children if it lingers.
 */
#include "officefixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <signal.h>

namespace pelmartest {

namespace {

// Whether a process is gone (or only a zombie waiting to be reaped).
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the last ")" and a space, since the command name inside the
    // parentheses may itself hold ")": "123 (soffice) Z ..." reads as a zombie.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    QFile list(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (list.open(QIODevice::ReadOnly))
        for (const QByteArray& id : list.readAll().split(' '))
            if (const qint64 child = id.trimmed().toLongLong())
                children.append(child);
    return children;
}

} // namespace

OfficeFixture::OfficeFixture()
{
    auto& options = calc::Options();
    options.pipeName = QStringLiteral("pelmar_test_%1").arg(QCoreApplication::applicationPid());
    options.profileUrl = QUrl::fromLocalFile(m_profile.path()).toString(QUrl::FullyEncoded);
    options.headless = calc::OfficeOptions::Headless::Always;
    options.program.clear();
}

OfficeFixture::~OfficeFixture()
{
    const qint64 pid = calc::StartedOfficePid();
    if (!m_app.IsNull())
        m_app.Quit();
    if (pid <= 0)
        return;
    QDeadlineTimer deadline(15000);
    while (!processGone(pid) && !deadline.hasExpired())
        QThread::msleep(100);
    if (!processGone(pid)) {
        for (const qint64 child : childrenOf(pid))
            ::kill(pid_t(child), SIGKILL);
        ::kill(pid_t(pid), SIGKILL);
    }
}

bool OfficeFixture::start(QString* why)
{
    if (m_app.IsNull())
        m_app = calc::Application::Connect();
    if (m_app.IsNull() && why)
        *why = calc::LastError();
    return !m_app.IsNull();
}

calc::Workbook OfficeFixture::open(const QString& path) const
{
    return m_app.GetWorkbooks().Open(path);
}

QString OfficeFixture::text(const calc::Sheet& sheet, const QString& address)
{
    const auto value = sheet.GetRange(address).Value();
    if (!value)
        return QStringLiteral("#ERR");
    // Fifteen significant digits with 'g' print 3.0 as "3" and 2.5 as "2.5".
    if (value->metaType().id() == QMetaType::Double)
        return QString::number(value->toDouble(), 'g', 15);
    return value->toString();
}

} // namespace pelmartest
