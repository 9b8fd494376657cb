#pragma once

#include "archives/DiskSpaceGuard.h"
#include "archives/RarLibrary.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace strivela {

// Lists, tests and unpacks RAR archives (CBR comics) through a RarLibrary and turns the
// library's callbacks and result codes into events with texts. The main window keeps one
// instance for the whole run, which holds the library; each comic opened reads through a
// session of its own (newSession), whose handlers no other open touches. Each operation
// opens and closes the archive itself; the events are raised synchronously from inside the
// library call, and their handlers answer through the by-reference arguments before the
// library goes on.
class CTKUnrar {
public:
    enum class RarMode { List = 0, Test = 1, Extract = 2 };

    // The reader's own codes, raised through ProcessError.
    static constexpr int kArrayTooSmall = 5000;
    static constexpr int kUnknownMode = 5002;
    static constexpr int kDiskSpace = 5003;

    // The system's unrar library when it can be loaded (it decrypts), else libarchive.
    CTKUnrar();
    explicit CTKUnrar(std::shared_ptr<RarLibrary> library);
    ~CTKUnrar();
    CTKUnrar(const CTKUnrar&) = delete;
    CTKUnrar& operator=(const CTKUnrar&) = delete;

    // Another reader over the same library, with no handlers set and state of its own.
    std::unique_ptr<CTKUnrar> newSession() const;

    static std::unique_ptr<RarLibrary> defaultLibrary();

    // Each is true when the last member processed succeeded, false otherwise (also for an
    // archive without members or one that could not be opened).
    // Fills arrstrFilenames from its first slot; the list's size is its capacity.
    bool ListRarFiles(const QString& strRarFile, QStringList& arrstrFilenames, const QString& strPassword);
    bool TestRarFiles(const QString& strRarFile, const QString& strPassword);
    // Unpacks every regular file flat into strDestPath: a name with a folder part becomes its
    // last component in lower case. Folders, links and devices are not created.
    bool ExtractRarFiles(const QString& strRarFile, const QString& strDestPath, const QString& strPassword);
    // The operation behind the three above; a mode outside RarMode is reported as code 5002.
    bool ProcessRarFiles(RarMode mode, const QString& strRarFile, QStringList* arrstrFilenames,
                         const QString& strDestPath, const QString& strPassword);

    // The file name a member is unpacked under.
    static QString flatName(const QString& memberName);

    short intProgressSteps() const { return m_intProgressSteps; }
    void setIntProgressSteps(short steps) { m_intProgressSteps = steps; }
    QString strLastErrorMsg() const { return m_strLastErrorMsg; }
    void setDiskSpaceGuard(DiskSpaceGuard guard) { m_guard = std::move(guard); }

    static QString openErrorText(int code);
    static QString commentErrorText(int code);
    static QString processErrorText(int code, bool passwordFlag);

    std::function<void(int errorNo, const QString& errorMsg, const QString& rarFile)> OpenError;
    std::function<void(int lngErrorNo, const QString& strErrorMsg, const QString& strFilename)> ProcessError;
    std::function<void(int errorNo, const QString& errorMsg, const QString& rarFile)> CommentError;
    std::function<void(const QString& rarFile, const QString& comment)> CommentFound;
    std::function<void(const QString& fileName, double unpackedSize, const QDateTime& time, int versionMajor,
                       int versionMinor, int packingMethod, unsigned attributes)>
        ProcessingFile;
    std::function<void(const QString& volumeName, bool& bContinue)> NextVolumne;
    std::function<void(const QString& volumeName, QString& newName)> MissingFile;
    std::function<void(QString& strNewPassword)> MissingPassword;
    std::function<void(double fileSize, double processed)> Progress;
    // A member is complete on disk under this name, flat inside the destination folder; a
    // member split over volumes is complete once its last part is.
    std::function<void(const QString& name)> Unpacked;
    // Asked before each member while unpacking; true stops before that member is begun.
    std::function<bool()> StopRequested;
    // Asked with each regular member's flat name while unpacking; false skips that member
    // without writing it. Unset, every member is written.
    std::function<bool(const QString& name)> MemberWanted;

private:
    bool readMembers(RarArchive& archive, RarMode mode, const QString& rarFile, QStringList* names,
                     const QString& destPath);
    int processMember(RarArchive& archive, RarMode mode, const RarHeader& header, const QString& destPath);
    bool isWritten(const RarHeader& header) const;
    void startMember(const RarHeader& header);
    void reportComment(const RarOpenData& data, const QString& rarFile);
    void raiseProcessError(int code, const QString& fileName);
    int onLibraryMessage(unsigned message, std::intptr_t p1, std::intptr_t p2);
    int changeVolume(char* nameBuffer, int kind);
    int processData(qint64 bytes);
    int needPassword(char* buffer, qint64 size);

    std::shared_ptr<RarLibrary> m_library;
    short m_intProgressSteps = 4;
    QString m_strLastErrorMsg;
    // Set once any operation handed a password to the library or asked for one; it stays set,
    // so that every later CRC error reads as a possible wrong password.
    bool m_passwordFlag = false;
    DiskSpaceGuard m_guard = DiskSpaceGuard::system();

    // State of the running operation.
    RarMode m_mode = RarMode::List;
    QString m_destFolder;
    QString m_pendingPassword;
    bool m_diskStopped = false;
    int m_passwordRequests = 0;
    QString m_previousName;
    double m_fileSize = 0;
    double m_fileDone = 0;
    int m_reportedPercent = 0;
};

} // namespace strivela
