/*
 * Drives a save-options window without showing it on screen and compares what its controls show,
 * what it gives back and what it stores. A data table feeds one test with stored texts, and the
 * other tests move the slider, click the password button and then call accept() or reject()
 * themselves, in place of a user. Each test takes its own settings file from a helper and builds
 * the window on it, so the settings object has to outlive the window. The choice is read after
 * accept() or reject(), because those calls settle it.
 */
#include "export/CompressionWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace strivela;

class tst_CompressionWindow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Goes in front of each setting name, both when a test stores a value beforehand and when it
    // reads back what the window wrote.
    const QString m_prefix = QStringLiteral("Strivela/");

    std::unique_ptr<QSettings> settingsWith(const QString& key, const QString& value)
    {
        // The counter gives each call a new file name, s1.ini, then s2.ini and so on, so a value
        // written by one data row cannot be read by the next.
        auto settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_files)), QSettings::IniFormat);
        // An empty key leaves the file without any setting, which is how the "jpeg absent" row and
        // the tests that start from defaults are made.
        if (!key.isEmpty())
            settings->setValue(m_prefix + key, value);
        return settings;
    }
    int m_files = 0;

private Q_SLOTS:
    void storedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("shown");   // slider position or list index
        QTest::addColumn<int>("value");
        QTest::newRow("jpeg stored") << "JpegCompression" << "55" << int(CompressionFormat::Jpeg) << 55 << 55;
        // A stored 5 is a number but is not accepted, so the window falls back to 80, just as it
        // does for text that is no number and for a missing setting.
        QTest::newRow("jpeg 5") << "JpegCompression" << "5" << int(CompressionFormat::Jpeg) << 80 << 80;
        QTest::newRow("jpeg not a number") << "JpegCompression" << "high" << int(CompressionFormat::Jpeg) << 80 << 80;
        QTest::newRow("jpeg absent") << "" << "" << int(CompressionFormat::Jpeg) << 80 << 80;
        // PNG runs backwards: the value given back is 8 minus the slider position, so position 1
        // gives 7 and position 7 gives 1. The stored texts 0 and 9 lie outside 1 to 7 and fall
        // back to position 5, which gives 3.
        QTest::newRow("png 1 is level 7") << "PNGCompression" << "1" << int(CompressionFormat::Png) << 1 << 7;
        QTest::newRow("png 7 is level 1") << "PNGCompression" << "7" << int(CompressionFormat::Png) << 7 << 1;
        QTest::newRow("png 0") << "PNGCompression" << "0" << int(CompressionFormat::Png) << 5 << 3;
        QTest::newRow("png 9") << "PNGCompression" << "9" << int(CompressionFormat::Png) << 5 << 3;
        // TIFF shows a list instead of the slider, and the value is 10 plus the list index: index
        // 0 gives 10 and index 2 gives 12. The stored texts -1 and 3 fall back to index 1, hence
        // 11.
        QTest::newRow("tiff lzw") << "TIFFCompression" << "0" << int(CompressionFormat::Tiff) << 0 << 10;
        QTest::newRow("tiff none") << "TIFFCompression" << "2" << int(CompressionFormat::Tiff) << 2 << 12;
        QTest::newRow("tiff -1") << "TIFFCompression" << "-1" << int(CompressionFormat::Tiff) << 1 << 11;
        QTest::newRow("tiff 3") << "TIFFCompression" << "3" << int(CompressionFormat::Tiff) << 1 << 11;
    }

    // What each format shows from its stored setting, and the value Ok gives back.
    void storedValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, format);
        QFETCH(int, shown);
        QFETCH(int, value);
        const auto owned = settingsWith(key, stored);
        QSettings& settings = *owned;
        CompressionWindow window(settings, m_prefix);
        // Selected after another format, so that a range left from it cannot leak in.
        window.selectFormat(format == int(CompressionFormat::Png) ? CompressionFormat::Jpeg : CompressionFormat::Png);
        window.selectFormat(CompressionFormat(format));
        if (format == int(CompressionFormat::Tiff)) {
            QCOMPARE(window.methodList()->currentIndex(), shown);
            // The window is not shown here, so isVisible() would be false for every child.
            // isVisibleTo() tells whether the child would appear if the window did.
            QVERIFY(window.methodList()->isVisibleTo(&window));
            QVERIFY(!window.slider()->isVisibleTo(&window));
        } else {
            QCOMPARE(window.slider()->value(), shown);
        }
        QCOMPARE(window.currentValue(), value);
        window.accept();
        QCOMPARE(window.choice().compressionValue, value);
        QCOMPARE(int(window.choice().compressionFormat), format);
        // The store keeps the position shown, not the converted value: for "png 1 is level 7" the
        // choice holds 7 while the file holds "1". Accepting also replaces an unusable text, so a
        // stored "high" becomes "80".
        QCOMPARE(settings.value(m_prefix + (format == 1 ? "JpegCompression" : format == 2 ? "PNGCompression" : "TIFFCompression")).toString(),
                 QString::number(shown));
    }

    void labelsFollowTheSlider()
    {
        const auto owned = settingsWith(QString(), QString());
        QSettings& settings = *owned;
        CompressionWindow window(settings, m_prefix);
        // No format is selected first: with an empty store the window opens on JPEG, so the slider
        // already means quality.
        window.slider()->setValue(64);
        QCOMPARE(window.valueLabel()->text(), QStringLiteral("Качество: 64 %"));
        window.selectFormat(CompressionFormat::Png);
        // Position 2 must read as 8 - 2 = 6, so the label shows the converted PNG value and not
        // the slider's own number.
        window.slider()->setValue(2);
        QCOMPARE(window.valueLabel()->text(), QStringLiteral("Сжатие: 6"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Параметры сохранения"));
    }

    void cancelWritesNothing()
    {
        const auto owned = settingsWith(QStringLiteral("JpegCompression"), QStringLiteral("40"));
        QSettings& settings = *owned;
        CompressionWindow window(settings, m_prefix);
        // Moves the slider away from the stored 40, so that a write made on reject() would be
        // noticed in the last check.
        window.slider()->setValue(90);
        window.reject();
        // A rejected window gives back zero for both value and format, although its slider stood
        // at 90.
        QCOMPARE(window.choice().compressionValue, 0);
        QCOMPARE(int(window.choice().compressionFormat), 0);
        QCOMPARE(settings.value(m_prefix + QStringLiteral("JpegCompression")).toString(), QStringLiteral("40"));
    }

    // A password set and then cancelled with the window must not encrypt the next save.
    void passwordLastsOneShowing()
    {
        // All three windows below share this store and the same setup, so a password kept in
        // either would turn up in a later window.
        const auto owned = settingsWith(QString(), QString());
        QSettings& settings = *owned;
        CompressionSetup setup;
        setup.passwordButton = true;
        setup.tiffEnabled = false;
        {
            CompressionWindow window(settings, m_prefix);
            window.prepare(setup);
            QVERIFY(window.passwordButton()->isVisibleTo(&window));
            QVERIFY(!window.formatButton(CompressionFormat::Tiff)->isEnabled());
            // Stands in for the password dialog, so that click() gets its answer at once and does
            // not wait for a user. The quotes and blanks make it a password with awkward
            // characters.
            window.setPasswordAsker([](QWidget*) { return QStringLiteral("a \"b\" c"); });
            window.passwordButton()->click();
            window.reject();
            QVERIFY(window.choice().currentPassword.isEmpty());
        }
        {
            CompressionWindow window(settings, m_prefix);
            window.prepare(setup);
            window.accept();
            // Accepting without pressing the button is a full confirmation with an empty password,
            // so an empty password alone does not mean that the window was cancelled.
            QVERIFY(window.choice().confirmed());
            QVERIFY(window.choice().currentPassword.isEmpty());
        }
        {
            CompressionWindow window(settings, m_prefix);
            window.prepare(setup);
            window.setPasswordAsker([](QWidget*) { return QStringLiteral("first"); });
            window.passwordButton()->click();
            // The button may be pressed again before accepting, and the later answer replaces the
            // earlier one.
            window.setPasswordAsker([](QWidget*) { return QStringLiteral("second"); });
            window.passwordButton()->click();
            window.accept();
            QCOMPARE(window.choice().currentPassword, QStringLiteral("second"));
        }
    }

    void passwordButtonHiddenUnlessAsked()
    {
        const auto owned = settingsWith(QString(), QString());
        QSettings& settings = *owned;
        CompressionWindow window(settings, m_prefix);
        // prepare() is deliberately not called: a window that was told nothing keeps the password
        // button hidden.
        QVERIFY(!window.passwordButton()->isVisibleTo(&window));
    }
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(tst_CompressionWindow)
#include "tst_CompressionWindow.moc"
