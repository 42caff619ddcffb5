#pragma once
// What the socket-style components (FTP, HTTP, SMTP) share: one command of a
// CurlSession run on a worker thread while the caller waits in a local event
// loop, so the window stays alive and its buttons work.
//
// Run returns once the command ended. Progress and the end are delivered on
// the runner's own (GUI) thread: progress at most ten times a second and once
// more at the end, then the finish callback, which runs before Run returns,
// or inside Abort when the command is aborted. One command runs at a time.
//
// A callback may delete the component that owns the runner (and with it the
// runner): Run then returns false and nothing touches the runner again.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CurlSession;

class CurlRunner : public QObject {
    Q_OBJECT
public:
    using Work = std::function<bool(CurlSession&)>;
    // Bytes so far and in total (0 when unknown), download and upload side.
    using ProgressFn = std::function<void(qint64 down, qint64 downTotal, qint64 up, qint64 upTotal)>;
    // The work's result with the session's result code and reason.
    using FinishFn = std::function<void(bool ok, int code, const QString& error)>;

    // The session must outlive the runner.
    explicit CurlRunner(CurlSession& session, QObject* parent = nullptr);
    // A command in flight is cancelled and waited for; its finish is not called.
    ~CurlRunner() override;

    bool Busy() const { return m_op != nullptr; }
    // Runs the work (false at once when another command is in flight).
    bool Run(Work work, ProgressFn progress, FinishFn finish);
    // Stops the command in flight; its finish runs before Abort returns.
    void Abort();

private:
    struct Op;
    void finishOp();
    void postProgress(const std::shared_ptr<Op>& op);
    // The worker runs one job after another; it is started with the first.
    void workerLoop();
    // Waits until the worker has no job.
    void waitIdle();

    CurlSession& m_session;
    std::shared_ptr<Op> m_op;
    quint64 m_generation = 0;

    // One worker thread serves every command of the runner, so that a
    // command does not wait for a thread to be made and ended.
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_wake; // a job or the end for the worker
    std::condition_variable m_idle; // the worker's job ended
    std::function<void()> m_job;
    bool m_working = false;
    bool m_stop = false;
};
