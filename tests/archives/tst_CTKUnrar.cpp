/*
 * Drives a RAR reader and checks what it reports, what it hands to the library below it and what
 * it leaves on disk. Most of the first half uses a fake library that plays a script: the script
 * sets members, results and passwords, and collects the calls and answers it receives. The second
 * half puts the libarchive backend under the same reader and runs it mainly on sample archives.
 * The reader speaks through callbacks, which a log turns into lines of text, so that order and
 * content can be compared as string lists. Reader and fake share the script, so it has to outlive
 * the reader and may be changed between two operations.
 */
#include "support/ArchiveFixtures.h"
#include "archives/CTKUnrar.h"
#include "archives/LibarchiveRarBackend.h"
#include "archives/UnrarSoBackend.h"

#include <QtTest>

#include <clocale>
#include <langinfo.h>

using namespace strivela;
using fixtures::FakeMember;
using fixtures::FakeRarLibrary;
using fixtures::FakeRarScript;

namespace {

// Every event of the reader, in the order raised, as text.
struct EventLog {
    QStringList events;
    // Answers are taken from the front, one per request. Once the list is used up, a request gets
    // an empty answer, which is how a cancelled question looks to the reader.
    QStringList passwordAnswers;
    QStringList missingFileAnswers;
    // Handed back each time a volume is announced; false asks the reader to stop there.
    bool continueVolumes = true;

    // The handlers keep a pointer to this log, so it must stay in place while the reader works.
    // They look at the answers when they are called, so a test may refill those after attaching.
    void attach(CTKUnrar& unrar)
    {
        unrar.OpenError = [this](int code, const QString& text, const QString&) {
            events << QStringLiteral("OpenError %1 %2").arg(code).arg(text);
        };
        unrar.ProcessError = [this](int code, const QString& text, const QString& name) {
            // Text and name are filled in by one call. With two calls, a "%1" inside the text
            // would be taken for a placeholder and replaced by the name.
            events << QStringLiteral("ProcessError %1 %2 [%3]").arg(code).arg(text, name);
        };
        unrar.CommentError = [this](int code, const QString& text, const QString&) {
            events << QStringLiteral("CommentError %1 %2").arg(code).arg(text);
        };
        unrar.CommentFound = [this](const QString&, const QString& comment) { events << "CommentFound " + comment; };
        unrar.ProcessingFile = [this](const QString& name, double size, const QDateTime&, int major, int minor, int, unsigned) {
            // The size is written without an exponent; the default form would turn 5000000000 into
            // 5e+09.
            events << QStringLiteral("ProcessingFile %1 %2 %3.%4").arg(name).arg(size, 0, 'f', 0).arg(major).arg(minor);
        };
        unrar.NextVolumne = [this](const QString& volume, bool& goOn) {
            // The reader has to offer going on as the preset answer. If it does not, the check
            // leaves this handler before the event is logged, so the comparison of events fails
            // too.
            QVERIFY(goOn);
            events << "NextVolumne " + volume;
            goOn = continueVolumes;
        };
        unrar.MissingFile = [this](const QString& volume, QString& newName) {
            // The name has to arrive empty, so that a handler which does nothing counts as no
            // answer.
            QVERIFY(newName.isEmpty());
            events << "MissingFile " + volume;
            newName = missingFileAnswers.isEmpty() ? QString() : missingFileAnswers.takeFirst();
        };
        unrar.MissingPassword = [this](QString& password) {
            QVERIFY(password.isEmpty());
            events << QStringLiteral("MissingPassword");
            password = passwordAnswers.isEmpty() ? QString() : passwordAnswers.takeFirst();
        };
        unrar.Progress = [this](double size, double done) {
            // Written as done/size, the reverse of the order in which the two arrive.
            events << QStringLiteral("Progress %1/%2").arg(done, 0, 'f', 0).arg(size, 0, 'f', 0);
        };
    }

    // Keeps the order of the events. A short prefix can gather several kinds: "Comment" finds both
    // CommentFound and CommentError.
    QStringList only(const QString& prefix) const
    {
        QStringList matching;
        for (const QString& e : events)
            if (e.startsWith(prefix))
                matching << e;
        return matching;
    }
};

// The size is what the header claims, the chunks are the portions in which the data arrives. The
// two are independent, so a script can deliver less than it claims, or nothing.
FakeMember member(const QString& name, quint64 size = 10, QList<qint64> chunks = {10})
{
    FakeMember m;
    m.name = name;
    m.size = size;
    m.chunks = std::move(chunks);
    return m;
}


// The password flag shows only in the text of a CRC error: "CRC error - Wrong password?" once
// a password was handed over or asked for. This plays one more archive whose member fails its
// CRC and answers the text the reader gives it.
QString laterCrcErrorText(CTKUnrar& unrar, FakeRarScript& script)
{
    // Undoes what earlier steps may have set, so that the open succeeds and the one error comes
    // from the member. The script's members and the reader's last message are overwritten, so
    // checks on those belong before this call.
    script.openResult = 0;
    script.headerPassword.clear();
    script.members = {member("later.jpg")};
    script.members[0].processResult = RarCode::BadData;
    // No password is passed, as passing one would itself set the flag that is being looked at.
    unrar.TestRarFiles("later.cbr", QString());
    return unrar.strLastErrorMsg();
}

} // namespace

class tst_CTKUnrar : public QObject {
    Q_OBJECT

private:
    // One folder for the whole run. Tests that write into it directly use file names of their own,
    // the others get a numbered folder from makeFolder().
    QTemporaryDir m_dir;
    int m_serial = 0;

    // Each call gives a new, empty folder (out1, out2 and so on), so what one extraction leaves
    // behind cannot show up in the next one's listing.
    QString makeFolder()
    {
        const QString path = m_dir.filePath(QStringLiteral("out%1").arg(++m_serial));
        QDir().mkpath(path);
        return path;
    }


private Q_SLOTS:
    void initTestCase();
    void createdState();
    void listFillsSlotsInArchiveOrder();
    void emptyArchiveListsNothing();
    void eventOrder();
    void openErrors_data();
    void openErrors();
    void commentEvents_data();
    void commentEvents();
    void processErrors_data();
    void processErrors();
    void headerFailures_data();
    void headerFailures();
    void arrayTooSmall();
    void unknownMode();
    void memberContinuedOnNextVolumeListedOnce();
    void volumeMessages_data();
    void volumeMessages();
    void passwordGivenToOperation();
    void passwordAnswers_data();
    void passwordAnswers();
    void passwordFlagStaysSet();
    void headerPasswordGivenUpFront();
    void progress_data();
    void progress();
    void flatExtraction_data();
    void flatExtraction();
    void diskSpaceGuard();

    void realArchives_data();
    void realArchives();
    void realExtraction_data();
    void realExtraction();
    void solidRar4PagesAreWhole();
    void damagedSolidRar4_data();
    void damagedSolidRar4();
    void realVolumeSets_data();
    void realVolumeSets();
    void realMissingVolume();
    void volumeAnnouncementOutOfMemory();
    void realEncrypted_data();
    void realEncrypted();
    void realNotARar();
    void realDiskSpaceGuard();
};

void tst_CTKUnrar::createdState()
{
    FakeRarScript script;
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    // The cast is needed because QCOMPARE wants the same type on both sides, and the property is a
    // short.
    QCOMPARE(unrar.intProgressSteps(), short(4));
    QCOMPARE(unrar.strLastErrorMsg(), QString());
    // A new reader has seen no password, so the message carries no hint about a wrong one.
    QCOMPARE(laterCrcErrorText(unrar, script), QStringLiteral("CRC error"));
    // The system's unrar library is preferred, as it decrypts; libarchive stands in for it.
    const UnrarSoBackend system;
    // The expected name is worked out on the machine running the test, so it passes with and
    // without an unrar library installed.
    QCOMPARE(CTKUnrar::defaultLibrary()->name(), system.isAvailable() ? system.name() : LibarchiveRarBackend().name());
}

void tst_CTKUnrar::listFillsSlotsInArchiveOrder()
{
    FakeRarScript script;
    script.members = {member("Comic/p2.jpg"), member("Comic"), member("a.txt")};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    // Two slots more than there are members, to show that the unused ones at the end stay empty.
    QStringList names(5, QString());
    QCOMPARE(unrar.ListRarFiles("x.cbr", names, QString()), true);
    QCOMPARE(names, (QStringList{"Comic/p2.jpg", "Comic", "a.txt", "", ""}));
    // Listing opens the archive with mode 0; extraction is checked further down to use mode 1.
    QCOMPARE(script.calls.first(), QStringLiteral("open 0"));
    QCOMPARE(script.calls.last(), QStringLiteral("close"));
    // A listed member still has to be processed with operation 0, which passes over its data,
    // before the next header can be read. The folder entry counts as well, hence 3.
    QCOMPARE(script.calls.filter("process 0 ").size(), 3);
}

void tst_CTKUnrar::emptyArchiveListsNothing()
{
    FakeRarScript script;
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    QStringList names(3, QString());
    // No member means false, although no error is raised; a caller that wants to tell an empty
    // archive from a broken one has to look at the events.
    QCOMPARE(unrar.ListRarFiles("x.cbr", names, QString()), false);
    QCOMPARE(names, QStringList(3, QString()));
    // The first volume is announced even when there is no member.
    QCOMPARE(log.events, QStringList{"NextVolumne fake.part1.rar"});
}

void tst_CTKUnrar::eventOrder()
{
    FakeRarScript script;
    script.commentState = 1;
    script.comment = QStringLiteral("{\"series\":1}");
    FakeMember first = member("a.jpg", 100, {100});
    // The change of volume is played while the member is being processed, so it comes after the
    // member's ProcessingFile and before its Progress.
    first.volumeBefore = QStringLiteral("x.part2.rar");
    // The size is above 4294967295 and so does not fit into 32 bits; cut short anywhere on the
    // way, it would show up as another number in the event. Without chunks there is no Progress
    // for this member.
    script.members = {first, member("b.jpg", 5000000000ULL, {})};
    script.members[1].processResult = RarCode::BadData;
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    // One failed member makes the whole operation false, though the first one went through.
    QCOMPARE(unrar.TestRarFiles("x.part1.rar", QString()), false);
    QCOMPARE(log.events, (QStringList{"CommentFound {\"series\":1}", "NextVolumne fake.part1.rar",
                                      "ProcessingFile a.jpg 100 2.9", "NextVolumne x.part2.rar", "Progress 100/100",
                                      "ProcessingFile b.jpg 5000000000 2.9", "ProcessError 12 CRC error [b.jpg]"}));
    QCOMPARE(unrar.strLastErrorMsg(), QStringLiteral("CRC error"));
}

void tst_CTKUnrar::openErrors_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("11") << 11 << "Not enough memory";
    QTest::newRow("12") << 12 << "Archive header broken";
    QTest::newRow("13") << 13 << "File is not RAR archive";
    QTest::newRow("15") << 15 << "Cannot open file";
    // Any code without a text of its own falls back to one general message. The texts belong to
    // the step that failed: 12 is a broken header here, a broken comment or a CRC error in the
    // tables further down.
    QTest::newRow("other") << 22 << "Unknown error";
}

void tst_CTKUnrar::openErrors()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    FakeRarScript script;
    script.openResult = code;
    script.members = {member("a.jpg")};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    QStringList names(2, QString());
    // A password is passed along on purpose, for the check at the end of this test.
    QCOMPARE(unrar.ListRarFiles("x.cbr", names, "pw"), false);
    QCOMPARE(log.events, QStringList{QStringLiteral("OpenError %1 %2").arg(code).arg(text)});
    QCOMPARE(unrar.strLastErrorMsg(), text);
    // Nothing more is called once the open failed.
    QCOMPARE(script.calls, QStringList{"open 0"});
    // The password never reached the library because the open failed first, so it does not count
    // as handed over and the later message stays plain.
    QCOMPARE(laterCrcErrorText(unrar, script), QStringLiteral("CRC error"));
}

void tst_CTKUnrar::commentEvents_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("event");
    // The state has two roles: 0 means no comment and 1 a comment that was read, while the other
    // values are error codes.
    QTest::newRow("none") << 0 << "";
    QTest::newRow("found") << 1 << "CommentFound hello";
    QTest::newRow("11") << 11 << "CommentError 11 Not enough memory";
    QTest::newRow("12") << 12 << "CommentError 12 Broken comment";
    QTest::newRow("14") << 14 << "CommentError 14 Unknown comment format";
    QTest::newRow("20") << 20 << "CommentError 20 Buffer too small, comments not completely read";
    QTest::newRow("other") << 99 << "CommentError 99 Unknown error";
}

void tst_CTKUnrar::commentEvents()
{
    QFETCH(int, state);
    QFETCH(QString, event);
    FakeRarScript script;
    script.commentState = state;
    script.comment = QStringLiteral("hello");
    script.members = {member("a.jpg")};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    QStringList names(2, QString());
    // A comment that cannot be read does not stop the listing.
    QCOMPARE(unrar.ListRarFiles("x.cbr", names, QString()), true);
    // The prefix covers both kinds of comment event, so a comment that is reported as found and as
    // broken at once would fail here.
    QCOMPARE(log.only("Comment"), event.isEmpty() ? QStringList() : QStringList{event});
}

void tst_CTKUnrar::processErrors_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("12") << 12 << "CRC error";
    QTest::newRow("13") << 13 << "Bad volume";
    QTest::newRow("14") << 14 << "Unknown archive format";
    QTest::newRow("15") << 15 << "Volume open error";
    QTest::newRow("16") << 16 << "File create error";
    QTest::newRow("17") << 17 << "File close error";
    QTest::newRow("18") << 18 << "Read error";
    QTest::newRow("19") << 19 << "Write error";
    QTest::newRow("other") << 21 << "Unknown error";
}

void tst_CTKUnrar::processErrors()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    FakeRarScript script;
    script.members = {member("a.jpg"), member("b.jpg"), member("c.jpg")};
    // The failure sits in the middle, with one member before it and one after, so both sides of
    // the stop can be checked.
    script.members[1].processResult = code;
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    const QString folder = makeFolder();
    QCOMPARE(unrar.ExtractRarFiles("x.cbr", folder, QString()), false);
    QCOMPARE(log.only("ProcessError"), QStringList{QStringLiteral("ProcessError %1 %2 [b.jpg]").arg(code).arg(text)});
    // No password is involved in this test, so the text for code 12 comes without the hint about a
    // wrong one.
    QCOMPARE(unrar.strLastErrorMsg(), text);
    // The member before the failure stays unpacked; the one after is never reached.
    QCOMPARE(fixtures::folderEntries(folder), QStringList{"a.jpg"});
    QCOMPARE(script.calls.filter("c.jpg"), QStringList());
    // Mode 1, unlike the 0 used for listing: the archive is opened for reading the data.
    QCOMPARE(script.calls.first(), QStringLiteral("open 1"));
}

void tst_CTKUnrar::headerFailures_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<bool>("result");
    QTest::newRow("end") << int(RarCode::EndArchive) << QStringList() << true;
    // Damage in a header is treated like the end of the archive, so what was listed before it
    // counts as a success. Damage in a member's data is an error instead.
    QTest::newRow("damaged header ends quietly") << int(RarCode::BadData) << QStringList() << true;
    // No member is known when a header cannot be read, so the event names the archive. The number
    // is written out here, which pins the value of the constant.
    QTest::newRow("cannot decrypt") << int(RarCode::CannotDecrypt)
                                    << QStringList{"ProcessError 5101 " + CTKUnrar::processErrorText(RarCode::CannotDecrypt, false) + " [x.cbr]"}
                                    << false;
    QTest::newRow("unsupported") << int(RarCode::Unsupported)
                                 << QStringList{"ProcessError 5102 " + CTKUnrar::processErrorText(RarCode::Unsupported, false) + " [x.cbr]"}
                                 << false;
}

void tst_CTKUnrar::headerFailures()
{
    QFETCH(int, code);
    FakeRarScript script;
    script.members = {member("a.jpg")};
    // This is what the library answers when the header after the last scripted member is asked
    // for.
    script.endCode = code;
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    QStringList names(3, QString());
    // QTEST takes the expected value from the row by column name, which is why "result" and
    // "errors" are not fetched above.
    QTEST(unrar.ListRarFiles("x.cbr", names, QString()), "result");
    QTEST(log.only("ProcessError"), "errors");
    // What was found before the failure stays in the slots, even when the operation returns false.
    QCOMPARE(names.first(), QStringLiteral("a.jpg"));
}

void tst_CTKUnrar::arrayTooSmall()
{
    FakeRarScript script;
    script.members = {member("a.jpg"), member("b.jpg"), member("c.jpg")};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    // Two slots for three members: the first two are filled, and the third raises error 5000 under
    // its own name instead of writing past the end.
    QStringList names(2, QString());
    QCOMPARE(unrar.ListRarFiles("x.cbr", names, QString()), false);
    QCOMPARE(names, (QStringList{"a.jpg", "b.jpg"}));
    QCOMPARE(log.only("ProcessError"), QStringList{"ProcessError 5000 Supplied array to small to fit all files [c.jpg]"});
    QCOMPARE(unrar.strLastErrorMsg(), QStringLiteral("Supplied array to small to fit all files"));
    // The archive is closed although the listing was broken off.
    QCOMPARE(script.calls.last(), QStringLiteral("close"));
}

void tst_CTKUnrar::unknownMode()
{
    FakeRarScript script;
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    // The cast makes a mode that the reader does not know. It is refused before the library is
    // touched, so there is neither an open nor a volume announcement.
    QCOMPARE(unrar.ProcessRarFiles(static_cast<CTKUnrar::RarMode>(7), "x.cbr", nullptr, QString(), QString()), false);
    QCOMPARE(log.events, QStringList{"ProcessError 5002 Unknown extracion mode [x.cbr]"});
    QCOMPARE(script.calls, QStringList());
}

void tst_CTKUnrar::memberContinuedOnNextVolumeListedOnce()
{
    FakeRarScript script;
    // A member split over two volumes is played as two entries with the same name. Both claim the
    // full 20 bytes, and each brings 10 of them.
    script.members = {member("big.jpg", 20, {10}), member("big.jpg", 20, {10}), member("next.jpg")};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    QStringList names(4, QString());
    QCOMPARE(unrar.ListRarFiles("x.part1.rar", names, QString()), true);
    QCOMPARE(names, (QStringList{"big.jpg", "next.jpg", "", ""}));
    // Three entries, but two announcements: the second part of big.jpg raises none.
    QCOMPARE(log.only("ProcessingFile").size(), 2);
    // Both parts are still handed to the library.
    QCOMPARE(script.calls.filter("process 0 big.jpg").size(), 2);

    // The progress of a continued member counts on across its parts.
    log.events.clear();
    QCOMPARE(unrar.TestRarFiles("x.part1.rar", QString()), true);
    // The count goes from 10 to 20 over the two parts and starts again for next.jpg. Counted part
    // by part, the second line would read 10/20 once more.
    QCOMPARE(log.only("Progress"), (QStringList{"Progress 10/20", "Progress 20/20", "Progress 10/10"}));
}

void tst_CTKUnrar::volumeMessages_data()
{
    QTest::addColumn<bool>("continueVolumes");
    QTest::addColumn<QStringList>("missingAnswers");
    QTest::addColumn<QStringList>("libraryGot");
    QTest::addColumn<bool>("result");
    // The number is the answer the library receives, 1 to go on and -1 to stop; the name is the
    // volume it should open. A name given for a missing volume takes the place of the one asked
    // for.
    QTest::newRow("go on") << true << QStringList{"/tmp/other.part3.rar"}
                           << QStringList{"1 x.part2.rar", "1 /tmp/other.part3.rar"} << true;
    // Stopping at the second volume ends the member, so the question about the third one does not
    // come up and one answer is recorded.
    QTest::newRow("stop at next volume") << false << QStringList() << QStringList{"-1 x.part2.rar"} << false;
    QTest::newRow("no answer for missing volume") << true << QStringList{""}
                                                  << QStringList{"1 x.part2.rar", "-1 x.part3.rar"} << false;
}

void tst_CTKUnrar::volumeMessages()
{
    QFETCH(bool, continueVolumes);
    QFETCH(QStringList, missingAnswers);
    FakeRarScript script;
    script.members = {member("a.jpg")};
    script.members[0].volumeBefore = QStringLiteral("x.part2.rar");
    // The member first crosses into part 2 and then misses part 3, so one run passes through both
    // handlers, if the first lets it.
    script.members[0].missingVolume = QStringLiteral("x.part3.rar");
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.continueVolumes = continueVolumes;
    log.missingFileAnswers = missingAnswers;
    log.attach(unrar);
    QTEST(unrar.TestRarFiles("x.part1.rar", QString()), "result");
    QTEST(script.volumesAnswered, "libraryGot");
}

void tst_CTKUnrar::passwordGivenToOperation()
{
    FakeRarScript script;
    FakeMember secret = member("a.jpg");
    secret.password = "Päss word";
    script.members = {secret};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    QCOMPARE(unrar.TestRarFiles("x.cbr", QStringLiteral("Päss word")), true);
    // The password reaches the library as UTF-8. The "ä" takes two bytes, so the 9 characters
    // become 10 bytes; any other encoding would give a different result.
    QCOMPARE(script.passwordSet, QStringLiteral("Päss word").toUtf8());
    // Passing a password is enough to set the flag, even when it was the right one and nothing
    // failed.
    QCOMPARE(laterCrcErrorText(unrar, script), QStringLiteral("CRC error - Wrong password?"));
    QCOMPARE(log.only("MissingPassword"), QStringList());
}

void tst_CTKUnrar::passwordAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("right") << "pw" << false << QStringList();
    QTest::newRow("wrong") << "no" << false << QStringList{"ProcessError 12 CRC error - Wrong password? [a.jpg]"};
    // Cancelling does not end the operation by itself; the member fails on its data, with the same
    // message as for a wrong password.
    QTest::newRow("cancelled") << "" << true << QStringList{"ProcessError 12 CRC error - Wrong password? [a.jpg]"};
}

void tst_CTKUnrar::passwordAnswers()
{
    QFETCH(QString, answer);
    QFETCH(bool, placeholder);
    FakeRarScript script;
    FakeMember secret = member("a.jpg");
    secret.password = "pw";
    script.members = {secret};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.passwordAnswers = QStringList{answer};
    log.attach(unrar);
    unrar.ExtractRarFiles("x.cbr", makeFolder(), QString());
    // Asked once per member: a wrong or empty answer leads to the error, not to a second question.
    QCOMPARE(log.only("MissingPassword").size(), 1);
    QTEST(log.only("ProcessError"), "errors");
    QCOMPARE(script.passwordsAnswered.size(), 1);
    // An empty answer is replaced, so that the library fails on the data instead of waiting.
    if (placeholder)
        QVERIFY(!script.passwordsAnswered.first().isEmpty());
    else
        QCOMPARE(script.passwordsAnswered.first(), answer.toUtf8());
    // Having been asked is enough to set the flag, whichever of the three answers was given.
    QCOMPARE(laterCrcErrorText(unrar, script), QStringLiteral("CRC error - Wrong password?"));
}

void tst_CTKUnrar::passwordFlagStaysSet()
{
    FakeRarScript plain;
    plain.members = {member("a.jpg")};
    // The member fails with or without a password, so the three messages below can differ through
    // the flag alone.
    plain.members[0].processResult = RarCode::BadData;
    FakeRarScript secret;
    secret.members = {member("s.jpg")};
    secret.members[0].password = "pw";
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(plain));
    EventLog log;
    log.attach(unrar);
    unrar.TestRarFiles("plain.cbr", QString());
    QCOMPARE(unrar.strLastErrorMsg(), QStringLiteral("CRC error"));
    unrar.TestRarFiles("plain.cbr", QStringLiteral("given"));
    QCOMPARE(unrar.strLastErrorMsg(), QStringLiteral("CRC error - Wrong password?"));
    // No password this time, yet the hint stays: the flag belongs to the reader and is not reset
    // between operations.
    unrar.TestRarFiles("plain.cbr", QString());
    QCOMPARE(unrar.strLastErrorMsg(), QStringLiteral("CRC error - Wrong password?"));
}

// A password handed to the operation serves for encrypted headers while opening, without
// asking; later requests go to MissingPassword.
void tst_CTKUnrar::headerPasswordGivenUpFront()
{
    FakeRarScript script;
    script.headerPassword = "pw";
    script.members = {member("a.jpg")};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    EventLog log;
    log.attach(unrar);
    QStringList names(2, QString());
    QCOMPARE(unrar.ListRarFiles("x.cbr", names, QStringLiteral("pw")), true);
    QCOMPARE(names.first(), QStringLiteral("a.jpg"));
    QCOMPARE(log.only("MissingPassword"), QStringList());

    // The same reader, now without a password in the call. The one used before is not remembered,
    // so the question is asked once and answered from the log.
    log.passwordAnswers = QStringList{"pw"};
    names = QStringList(2, QString());
    QCOMPARE(unrar.ListRarFiles("x.cbr", names, QString()), true);
    QCOMPARE(log.only("MissingPassword").size(), 1);
}

void tst_CTKUnrar::progress_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QList<qint64>>("chunks");
    QTest::addColumn<short>("steps");
    QTest::addColumn<QStringList>("expected");
    // The casts give each value exactly the type of its column, as Qt Test does not convert
    // between number types. The step is in percent.
    QTest::newRow("one chunk") << quint64(100) << QList<qint64>{100} << short(4) << QStringList{"Progress 100/100"};
    QTest::newRow("below a step") << quint64(100) << QList<qint64>{4} << short(4) << QStringList();
    // An event needs the rounded share to be greater than the step: 4 % stays silent at a step of
    // 4, 5 % does not.
    QTest::newRow("just past a step") << quint64(100) << QList<qint64>{5} << short(4) << QStringList{"Progress 5/100"};
    // 4.5 % rounds to the even 4, 5.5 % to 6.
    QTest::newRow("half rounds down to even") << quint64(200) << QList<qint64>{9} << short(4) << QStringList();
    QTest::newRow("half rounds up to even") << quint64(200) << QList<qint64>{11} << short(4) << QStringList{"Progress 11/200"};
    // At most one event per chunk: the announced share trails behind the real one.
    QTest::newRow("trailing") << quint64(100) << QList<qint64>{50, 1, 1, 1} << short(4)
                              << QStringList{"Progress 50/100", "Progress 51/100", "Progress 52/100", "Progress 53/100"};
    // With steps of 25 the shares 30, 60 and 100 pass the marks 25, 50 and 75 in turn, one event
    // each.
    QTest::newRow("wider steps") << quint64(100) << QList<qint64>{30, 30, 40} << short(25)
                                 << QStringList{"Progress 30/100", "Progress 60/100", "Progress 100/100"};
    // A size of 0 gives no share to work out, so data that still arrives raises no event.
    QTest::newRow("empty member") << quint64(0) << QList<qint64>{10} << short(4) << QStringList();
}

void tst_CTKUnrar::progress()
{
    QFETCH(quint64, size);
    QFETCH(QList<qint64>, chunks);
    QFETCH(short, steps);
    FakeRarScript script;
    script.members = {member("a.jpg", size, chunks)};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    // Set before the operation starts, so the step applies from the first chunk.
    unrar.setIntProgressSteps(steps);
    EventLog log;
    log.attach(unrar);
    unrar.TestRarFiles("x.cbr", QString());
    QTEST(log.only("Progress"), "expected");
}

void tst_CTKUnrar::flatExtraction_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("destination");
    const int file = int(RarEntryKind::File);
    // A name that loses its folder part is also lower-cased, while a plain name keeps its letters,
    // as the next row shows.
    QTest::newRow("folder part lower-cased") << "Comic/Page01.JPG" << file << "page01.jpg";
    QTest::newRow("plain name kept") << "Cover.JPG" << file << "Cover.JPG";
    QTest::newRow("backslash folder") << "Comic\\Page02.JPG" << file << "page02.jpg";
    QTest::newRow("absolute") << "/etc/Cron.JPG" << file << "cron.jpg";
    QTest::newRow("parent parts") << "../../up.jpg" << file << "up.jpg";
    // An empty destination means that the member is passed over. Here nothing usable is left once
    // the folders are gone.
    QTest::newRow("dot dot") << ".." << file << "";
    QTest::newRow("ends in dot dot") << "a/.." << file << "";
    QTest::newRow("trailing slash") << "a/" << file << "";
    // From here on the kind decides: these names would do for a file, but folders, links and
    // devices are not unpacked.
    QTest::newRow("folder") << "Comic" << int(RarEntryKind::Directory) << "";
    QTest::newRow("link") << "link.jpg" << int(RarEntryKind::Link) << "";
    QTest::newRow("device") << "dev.jpg" << int(RarEntryKind::Other) << "";
}

void tst_CTKUnrar::flatExtraction()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, destination);
    FakeRarScript script;
    script.members = {member(name)};
    script.members[0].kind = static_cast<RarEntryKind>(kind);
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    const QString folder = makeFolder();
    // Passing over a member is not an error, so the result is true in the rows without a
    // destination too.
    QCOMPARE(unrar.ExtractRarFiles("x.cbr", folder, QString()), true);
    // Operation 0 passes over the member and 2 unpacks it. The expected text ends in a space when
    // there is no destination, because the fake writes the empty destination after it.
    const QString expected = destination.isEmpty() ? QStringLiteral("process 0 %1 ").arg(name)
                                                    : QStringLiteral("process 2 %1 %2/%3").arg(name, folder, destination);
    QCOMPARE(script.calls.filter("process"), QStringList{expected});
    // flatName() sees the name and not the kind, so it is compared in the rows where a file is
    // written.
    if (!destination.isEmpty())
        QCOMPARE(CTKUnrar::flatName(name), destination);
}

void tst_CTKUnrar::diskSpaceGuard()
{
    FakeRarScript script;
    script.members = {member("a.jpg", 10, {10}), member("b.jpg", 3000, {1000, 1000, 1000})};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    qint64 passed = 0;
    // The guard takes a function that tells the free bytes and a margin to keep, here 500. a.jpg
    // with its 10 bytes fits into the 2500, b.jpg with 3000 does not, so the second member is the
    // one that fails.
    unrar.setDiskSpaceGuard(DiskSpaceGuard{[&](const QString&) { return 2500 - passed; }, 500});
    EventLog log;
    log.attach(unrar);
    // Stands in for the disk filling up: the bytes reported as done are taken off the free space.
    // It has to come after attach(), which would otherwise put the log's own handler back.
    unrar.Progress = [&](double, double done) { passed = qint64(done); };
    const QString folder = makeFolder();
    QCOMPARE(unrar.ExtractRarFiles("x.cbr", folder, QString()), false);
    QCOMPARE(log.only("ProcessError"), QStringList{"ProcessError 5003 " + DiskSpaceGuard::message() + " [b.jpg]"});
    // Listing and testing write nothing, so the guard does not apply to them.
    QCOMPARE(unrar.TestRarFiles("x.cbr", QString()), true);
}

void tst_CTKUnrar::realArchives_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("rar4 stored") << "rar/rar4_stored_3png_komga.rar" << QStringList{"komga-1.png", "komga-2.png", "komga-3.png"};
    QTest::newRow("rar5 solid") << "rar/rar5_solid_3png_komga.rar" << QStringList{"komga-1.png", "komga-2.png", "komga-3.png"};
    // libarchive lists only the first member of a solid RAR 4 archive; unarr lists the rest.
    QTest::newRow("rar4 solid") << "rar/rar4_solid_3png_komga.rar" << QStringList{"komga-1.png", "komga-2.png", "komga-3.png"};
    // Entries keep the order of the archive, in which a folder can come after the files inside it.
    // Links and empty folders are listed like files.
    QTest::newRow("rar4 folders and link") << "rar/rar4_stored_folder_symlink.rar"
                                           << QStringList{"test.txt", "testlink", "testdir/test.txt", "testdir", "testemptydir"};
    QTest::newRow("rar5 folder first") << "rar/rar5_win32_folder.rar"
                                       << QStringList{"testdir", "test.bin", "test1.bin", "test2.bin", "test3.bin",
                                                      "test4.bin", "test5.bin", "test6.bin"};
    // These names depend on the locale set in initTestCase().
    QTest::newRow("rar4 unicode") << "rar/rar4_unicode_names_in_folders.rar"
                                  << QStringList{"表だよ/新しいフォルダ/新規テキスト ドキュメント.txt",
                                                 "表だよ/漢字長いファイル名long-filename-in-漢字.txt", "表だよ/新しいフォルダ", "表だよ",
                                                 "表だよ/ファイル", "abcdefghijklmnopqrsテスト.txt"};
    QTest::newRow("comic") << "comics/Captain_Science_001-cbi.cbr"
                           << QStringList{"Captain Science 001/CaptainScience#1_01.jpg", "Captain Science 001/CaptainScience#1_02.jpg",
                                          "Captain Science 001/CaptainScience#1_03.jpg", "Captain Science 001/CaptainScience#1_04.jpg",
                                          "Captain Science 001/CaptainScience#1_05.jpg"};
}

void tst_CTKUnrar::realArchives()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, archive);
    QFETCH(QStringList, names);
    // The backend is named here rather than taken from defaultLibrary(), so the result does not
    // depend on an unrar library being installed.
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    EventLog log;
    log.attach(unrar);
    QStringList nameSlots(20, QString());
    QCOMPARE(unrar.ListRarFiles(fixtures::realFixture(archive), nameSlots, QString()), true);
    QCOMPARE(nameSlots.mid(0, names.size()), names);
    // The slot after the last expected name has to be empty, which rules out extra entries. The 20
    // slots leave room for that in each row, the longest having 8 names.
    QCOMPARE(nameSlots.at(names.size()), QString());
    QCOMPARE(log.only("ProcessError"), QStringList());
    // A single archive is announced as its own first volume, with the full path it was opened by.
    QCOMPARE(log.only("NextVolumne"), QStringList{"NextVolumne " + fixtures::realFixture(archive)});
}

void tst_CTKUnrar::realExtraction_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("rar4 stored") << "rar/rar4_stored_3png_komga.rar" << QStringList{"komga-1.png", "komga-2.png", "komga-3.png"} << QStringList();
    QTest::newRow("rar5 compressed") << "rar/rar5_compressed.rar" << QStringList{"test.bin"} << QStringList();
    // Folders and links are not created; the member in a folder lands flat, after the
    // top-level member of the same name.
    QTest::newRow("rar4 folders and link") << "rar/rar4_stored_folder_symlink.rar" << QStringList{"test.txt"} << QStringList();
    // One file for three kinds of entry: neither the hard link nor the symbolic link produces one.
    QTest::newRow("rar5 hard link and symlink") << "rar/rar5_unicode_emoji_names.rar" << QStringList{"👋🌎.txt"} << QStringList();
    QTest::newRow("comic, names lower-cased") << "comics/Captain_Science_001-cbi.cbr"
                                              << QStringList{"captainscience#1_01.jpg", "captainscience#1_02.jpg",
                                                             "captainscience#1_03.jpg", "captainscience#1_04.jpg",
                                                             "captainscience#1_05.jpg"}
                                              << QStringList();
    QTest::newRow("solid rar4, read on by unarr")
        << "rar/rar4_solid_3png_komga.rar" << QStringList{"komga-1.png", "komga-2.png", "komga-3.png"} << QStringList();
    // Damage that ends the list early raises no error and leaves no partial file behind.
    QTest::newRow("damaged rar5") << "rar/damaged_rar5_truncated_huffman.rar" << QStringList() << QStringList();
    // A missing end block costs nothing: the member before it is kept whole and no error is
    // raised.
    QTest::newRow("damaged rar4 without end block") << "rar/damaged_rar4_no_end_block.rar" << QStringList{"test.txt"} << QStringList();
}

void tst_CTKUnrar::realExtraction()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, archive);
    QFETCH(QStringList, files);
    QFETCH(QStringList, errors);
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    EventLog log;
    log.attach(unrar);
    const QString folder = makeFolder();
    unrar.ExtractRarFiles(fixtures::realFixture(archive), folder, QString());
    QTEST(fixtures::folderEntries(folder), "files");
    QStringList raised;
    // The member's name in brackets is cut off from the back, so the rows hold just the number and
    // the text of an error.
    for (const QString& e : log.only("ProcessError"))
        raised << e.left(e.lastIndexOf(" ["));
    QCOMPARE(raised, errors);
}

// The solid archive holds the same three pictures as the stored one.
void tst_CTKUnrar::solidRar4PagesAreWhole()
{
    REQUIRE_REAL_FIXTURES();
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    EventLog log;
    log.attach(unrar);
    QStringList unpacked;
    unrar.Unpacked = [&unpacked](const QString& name) { unpacked << name; };
    // Both archives hold the same names, so each needs its own folder; otherwise the second would
    // overwrite the first and the comparison would say nothing.
    const QString solid = makeFolder();
    const QString stored = makeFolder();
    QCOMPARE(unrar.ExtractRarFiles(fixtures::realFixture("rar/rar4_solid_3png_komga.rar"), solid, QString()), true);
    QCOMPARE(unrar.ExtractRarFiles(fixtures::realFixture("rar/rar4_stored_3png_komga.rar"), stored, QString()), true);
    QCOMPARE(log.only("ProcessError"), QStringList());
    const QStringList pages{"komga-1.png", "komga-2.png", "komga-3.png"};
    // One report per page and in archive order, for both runs on the same reader.
    QCOMPARE(unpacked, pages + pages);
    for (const QString& name : pages) {
        const QByteArray page = fixtures::readAll(solid + "/" + name);
        // Checked on its own because two files cut short in the same way would still be equal to
        // each other.
        QCOMPARE(page.size(), 3108);
        QCOMPARE(page, fixtures::readAll(stored + "/" + name));
    }
}

void tst_CTKUnrar::damagedSolidRar4_data()
{
    QTest::addColumn<int>("kept"); // bytes left of the 3384
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("errors");
    // The cut takes 84 bytes off the end and falls into the second picture. Its header was read,
    // so the damage counts as a CRC error, and no part of it stays in the folder.
    QTest::newRow("second member's data cut")
        << 3300 << QStringList{"komga-1.png"} << QStringList{"ProcessError 12 CRC error [komga-2.png]"};
    // A damaged header ends the list as the end of the archive does.
    QTest::newRow("third member's header cut") << 3340 << QStringList{"komga-1.png", "komga-2.png"} << QStringList();
}

void tst_CTKUnrar::damagedSolidRar4()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(int, kept);
    const QString archive = m_dir.filePath("cut.rar");
    // The rows share this path, so the file of the row before is removed first.
    QFile::remove(archive);
    QFile cut(archive);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(fixtures::readAll(fixtures::realFixture("rar/rar4_solid_3png_komga.rar")).left(kept));
    // The rest of the data has to be on disk before the reader opens the file by its path.
    cut.close();
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    EventLog log;
    log.attach(unrar);
    const QString folder = makeFolder();
    unrar.ExtractRarFiles(archive, folder, QString());
    QTEST(fixtures::folderEntries(folder), "files");
    QTEST(log.only("ProcessError"), "errors");
}

void tst_CTKUnrar::realVolumeSets_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<qint64>>("sizes");
    // How many volumes extraction is expected to announce, the first one included.
    QTest::addColumn<int>("volumes");
    QTest::newRow("rar4") << "rar/rar4_multivolume/test_rar_multivolume_multiple_files.part1.rar"
                          << QStringList{"LibarchiveAddingTest2.html", "LibarchiveAddingTest.html"} << QList<qint64>{20111, 20111} << 6;
    QTest::newRow("rar5") << "rar/rar5_multivolume/test_read_format_rar5_multiarchive.part01.rar"
                          << QStringList{"home/antek/temp/build/unrar5/libarchive/bin/bsdcat_test",
                                         "home/antek/temp/build/unrar5/libarchive/bin/bsdtar_test"}
                          << QList<qint64>{144608, 365672} << 8;
}

void tst_CTKUnrar::realVolumeSets()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, first);
    QFETCH(QStringList, names);
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, volumes);
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    EventLog log;
    log.attach(unrar);
    QStringList nameSlots(5, QString());
    QCOMPARE(unrar.ListRarFiles(fixtures::realFixture(first), nameSlots, QString()), true);
    QCOMPARE(nameSlots.mid(0, names.size()), names);
    // A member that runs over several volumes is announced once, so the count equals the number of
    // names.
    QCOMPARE(log.only("ProcessingFile").size(), names.size());

    // The listing has announced volumes as well; without clearing, they would be added to the
    // count at the end.
    log.events.clear();
    const QString folder = makeFolder();
    QCOMPARE(unrar.ExtractRarFiles(fixtures::realFixture(first), folder, QString()), true);
    QCOMPARE(log.only("ProcessError"), QStringList());
    // Files land without their folders, so the name has to be flattened to find them: the first
    // RAR 5 member is written as bsdcat_test.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(QFileInfo(folder + "/" + CTKUnrar::flatName(names[i])).size(), sizes[i]);
    // The first volume when starting, then each further one as it is reached.
    QCOMPARE(log.only("NextVolumne").size(), volumes);
}

void tst_CTKUnrar::realMissingVolume()
{
    REQUIRE_REAL_FIXTURES();
    const QString set = fixtures::realFixture("rar/rar4_multivolume/test_rar_multivolume_multiple_files.part%1.rar");
    const QString copy = m_dir.filePath("short.part%1.rar");
    // Parts 1 to 3 are copied and part 4 is left out, so the set breaks off in the middle. The
    // copies carry a name of their own, which shows in the question for part 4.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(QFile::copy(set.arg(i), copy.arg(i)));

    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    EventLog log;
    log.attach(unrar);
    // No answer: the member that runs into the missing volume fails.
    QCOMPARE(unrar.ExtractRarFiles(copy.arg(1), makeFolder(), QString()), false);
    // The name asked for is built from the copies' own names and folder, not from the place they
    // were copied from.
    QCOMPARE(log.only("MissingFile"), QStringList{"MissingFile " + copy.arg(4)});
    QCOMPARE(log.only("ProcessError").size(), 1);
    QVERIFY2(log.only("ProcessError").first().startsWith("ProcessError 15 Volume open error"), qPrintable(log.events.join('|')));

    // Pointed at the volume, the reader carries on through the rest of the set.
    log.events.clear();
    // A single answer is enough: parts 5 and 6 are then found next to the volume named here. A
    // further question would get an empty answer and make the extraction fail.
    log.missingFileAnswers = QStringList{set.arg(4)};
    // A new folder, so that files from the failed run cannot pass for results of this one.
    const QString folder = makeFolder();
    QCOMPARE(unrar.ExtractRarFiles(copy.arg(1), folder, QString()), true);
    QCOMPARE(log.only("ProcessError"), QStringList());
    QCOMPARE(QFileInfo(folder + "/LibarchiveAddingTest.html").size(), qint64(20111));
    QCOMPARE(QFileInfo(folder + "/LibarchiveAddingTest2.html").size(), qint64(20111));
}

// The next volume is announced from inside libarchive's switch to it: running out of memory in
// the handler comes out of the call once libarchive has returned, leaves no member half
// written, and the reader reads the set again afterwards.
void tst_CTKUnrar::volumeAnnouncementOutOfMemory()
{
    REQUIRE_REAL_FIXTURES();
    const QString set = fixtures::realFixture("rar/rar4_multivolume/test_rar_multivolume_multiple_files.part%1.rar");
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    QStringList announced;
    unrar.NextVolumne = [&announced, set](const QString& volume, bool&) {
        announced << volume;
        // The first volume is let through, so the exception comes in the middle of an extraction
        // and not at its start.
        if (volume == set.arg(2))
            throw std::bad_alloc();
    };
    const QString folder = makeFolder();
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, unrar.ExtractRarFiles(set.arg(1), folder, QString()));
    // Nothing more is announced after the exception, so the work did stop there.
    QCOMPARE(announced, (QStringList{set.arg(1), set.arg(2)}));
    // Both members have 20111 bytes, so one check fits either. The folder may also be empty; what
    // must not be there is a file of another size.
    for (const QFileInfo& written : QDir(folder).entryInfoList(QDir::Files))
        QCOMPARE(written.size(), qint64(20111));

    // Without a handler the reader goes on from volume to volume by itself. The same reader and
    // folder are used again, to show that the broken run left nothing in the way.
    unrar.NextVolumne = nullptr;
    QCOMPARE(unrar.ExtractRarFiles(set.arg(1), folder, QString()), true);
    QCOMPARE(QFileInfo(folder + "/LibarchiveAddingTest.html").size(), qint64(20111));
    QCOMPARE(QFileInfo(folder + "/LibarchiveAddingTest2.html").size(), qint64(20111));
}

void tst_CTKUnrar::realEncrypted_data()
{
    QTest::addColumn<QString>("archive");
    // The columns are the names listed, the errors raised by that listing, and the files left by
    // an extraction.
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("listErrors");
    QTest::addColumn<QStringList>("files");
    // Just the data is encrypted, so both names can be listed without an error, while nothing can
    // be unpacked.
    QTest::newRow("rar4 data") << "rar/rar4_encrypted_data_pw-12345678.rar" << 2 << 0 << QStringList();
    // With encrypted headers not even the first name can be read, so the listing itself raises the
    // error.
    QTest::newRow("rar4 headers") << "rar/rar4_encrypted_headers_pw-password.rar" << 0 << 1 << QStringList();
    // Names are readable throughout. a.txt is unpacked, and the work stops at the first member
    // that cannot be decrypted.
    QTest::newRow("rar4 mixed") << "rar/rar4_mixed_encryption_pw-password_and_password2.rar" << 4 << 0 << QStringList{"a.txt"};
    QTest::newRow("rar5 headers") << "rar/rar5_encrypted_headers_pw-password.rar" << 0 << 1 << QStringList();
    QTest::newRow("rar5 mixed") << "rar/rar5_mixed_encryption_pw-password_and_password2.rar" << 4 << 0 << QStringList{"a.txt"};
    // Passing over a member of a solid archive means unpacking it, so listing stops too.
    QTest::newRow("rar5 solid") << "rar/rar5_solid_encrypted_pw-password.rar" << 1 << 1 << QStringList();
}

// libarchive cannot decrypt RAR: each operation says so once, and asks for no password.
void tst_CTKUnrar::realEncrypted()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, archive);
    QFETCH(int, listed);
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    EventLog log;
    log.attach(unrar);
    const QString decryptError = "ProcessError 5101 " + CTKUnrar::processErrorText(RarCode::CannotDecrypt, false);
    QStringList nameSlots(10, QString());
    unrar.ListRarFiles(fixtures::realFixture(archive), nameSlots, QString());
    // The place of the first empty slot is the number of names listed. This needs a free slot at
    // the end, which 10 slots give for at most 4 names.
    QCOMPARE(nameSlots.indexOf(QString()), listed);
    QTEST(int(log.only("ProcessError").size()), "listErrors");

    log.events.clear();
    const QString folder = makeFolder();
    QCOMPARE(unrar.ExtractRarFiles(fixtures::realFixture(archive), folder, QString()), false);
    // One error although several members may be encrypted: the operation ends at the first.
    QCOMPARE(log.only("ProcessError").size(), 1);
    QVERIFY(log.only("ProcessError").first().startsWith(decryptError));
    QCOMPARE(log.only("MissingPassword"), QStringList());
    QTEST(fixtures::folderEntries(folder), "files");
}

void tst_CTKUnrar::realNotARar()
{
    // A ZIP under a comic's RAR name. This reader refuses it by its content, with code 13, and
    // raises nothing else.
    const QString zip = m_dir.filePath("really-a-zip.cbr");
    QCOMPARE(fixtures::writeZip(zip, {fixtures::file("a.jpg")}), QString());
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    EventLog log;
    log.attach(unrar);
    QStringList nameSlots(3, QString());
    QCOMPARE(unrar.ListRarFiles(zip, nameSlots, QString()), false);
    QCOMPARE(log.events, QStringList{"OpenError 13 File is not RAR archive"});
    log.events.clear();
    // A missing file has its own code, 15, so a caller can tell it from a file of another format.
    QCOMPARE(unrar.ListRarFiles(m_dir.filePath("missing.cbr"), nameSlots, QString()), false);
    QCOMPARE(log.events, QStringList{"OpenError 15 Cannot open file"});
}

void tst_CTKUnrar::realDiskSpaceGuard()
{
    REQUIRE_REAL_FIXTURES();
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    // Room for the first 3108-byte page and the margin, not for the second.
    const QString folder = makeFolder();
    // Free space is worked out from what lies in the target folder, as if the disk held 5000
    // bytes. The first page needs 3108 of the 4000 above the margin; afterwards 1892 are free, 892
    // above the margin, too few for the second.
    unrar.setDiskSpaceGuard(DiskSpaceGuard{[](const QString& where) {
                                               qint64 used = 0;
                                               for (const QFileInfo& info : QDir(where).entryInfoList(QDir::Files))
                                                   used += info.size();
                                               return 5000 - used;
                                           },
                                           1000});
    EventLog log;
    log.attach(unrar);
    QCOMPARE(unrar.ExtractRarFiles(fixtures::realFixture("rar/rar4_stored_3png_komga.rar"), folder, QString()), false);
    QCOMPARE(log.only("ProcessError"), QStringList{"ProcessError 5003 " + DiskSpaceGuard::message() + " [komga-2.png]"});
    // The refused page leaves no file behind, and the one before it stays.
    QCOMPARE(fixtures::folderEntries(folder), QStringList{"komga-1.png"});
}

// libarchive converts member names through the locale's character set; a run under the
// plain "C" locale would lose every name outside ASCII. Once per process, as main() does.
void tst_CTKUnrar::initTestCase()
{
    // Qt Test runs this before the other tests. Just the character set is changed and only when it
    // is not UTF-8 already, so the user's own UTF-8 locale is kept.
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Runs the tests without a display. The generated file is included after the class because the
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CTKUnrar)
#include "tst_CTKUnrar.moc"
