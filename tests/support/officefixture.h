#pragma once
// A LibreOffice of the test program's own, reached through the spreadsheet
// automation: a pipe and a user profile that no other program uses, so that
// test programs can run side by side. The office is started once, on first
// use, by the automation layer itself, and ended when the fixture goes.

#include "platform/calcautomation.h"

#include <QString>
#include <QTemporaryDir>

namespace pelmartest {

class OfficeFixture {
public:
    // Points the automation at this program's pipe and profile.
    OfficeFixture();
    // Quits the office and, should it linger, ends it by its process id.
    ~OfficeFixture();
    OfficeFixture(const OfficeFixture&) = delete;
    OfficeFixture& operator=(const OfficeFixture&) = delete;

    // Whether the office could be had; why not, otherwise.
    bool start(QString* why = nullptr);
    calc::Application app() const { return m_app; }

    // A workbook opened from a file, for reading back what was written.
    calc::Workbook open(const QString& path) const;
    // The text of a cell as a user would see it: a number in its shortest
    // form, a text as it is; "#ERR" when the cell cannot be read.
    static QString text(const calc::Sheet& sheet, const QString& address);

private:
    QTemporaryDir m_profile;
    calc::Application m_app;
};

} // namespace pelmartest

// Starts the fixture's office in initTestCase; fails when this build has an
// office bridge but the office cannot be started.
#define PELMAR_START_OFFICE(fixture)                                                               \
    do {                                                                                           \
        QString why_;                                                                              \
        if (calc::BridgeBuiltIn() && !(fixture).start(&why_))                                      \
            QFAIL(qPrintable(QStringLiteral("LibreOffice could not be started: ") + why_));        \
    } while (false)

// Skips a test that needs the office when this build has no office bridge.
#define PELMAR_REQUIRE_OFFICE(fixture)                                                             \
    do {                                                                                           \
        if ((fixture).app().IsNull())                                                              \
            QSKIP("built without the LibreOffice UNO SDK");                                        \
    } while (false)
