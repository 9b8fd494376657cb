/*
 * Tests the window that asks for an image format, its compression and a password, without ever
 * putting it on the screen. Each test builds the window over settings kept in an ini file of its
 * own, works the controls through the static helpers, and where it needs a result ends the window
 * with accept() or reject() and reads choice(). The helpers find controls by text, object name or
 * type, so a renamed caption or object breaks the tests. The settings are declared before the
 * window and so are destroyed after it.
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
    const QString m_prefix = QStringLiteral("Strivela/");

    std::unique_ptr<QSettings> settingsWith(const QString& key, const QString& value)
    {
        // The counter gives each call a new file, s1.ini, s2.ini and so on, so a value written for
        // one data row cannot be read by the next.
        auto settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_files)), QSettings::IniFormat);
        // An empty key stores nothing, which is how a test gets the window's own defaults.
        if (!key.isEmpty())
            settings->setValue(m_prefix + key, value);
        return settings;
    }
    int m_files = 0;

    // The window's controls as the user finds them: by their texts, or the only one of a kind.
    template <typename Control>
    static Control* control(const CompressionWindow& window, const QString& text)
    {
        // findChildren walks the whole tree below the window, so nested controls are found too.
        // The text must match exactly; the first match wins, and no match gives a null pointer.
        for (Control* candidate : window.findChildren<Control*>())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }
    static QRadioButton* formatButton(const CompressionWindow& window, int format)
    {
        // Indexed by the number of the CompressionFormat: 1 is JPEG, 2 is PNG, 3 is TIFF, and the
        // empty text fills place 0. The format must stay within 0 to 3, or the read goes past the
        // array.
        const QString texts[] = {QString(), QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("TIFF")};
        return control<QRadioButton>(window, texts[format]);
    }
    static void chooseFormat(CompressionWindow& window, CompressionFormat format)
    {
        QRadioButton* button = formatButton(window, int(format));
        // click() does nothing on a disabled button, so without this check a format that is not
        // offered would look chosen while the old one stayed selected.
        QVERIFY(button && button->isEnabled());
        button->click();
    }
    static QSlider* slider(const CompressionWindow& window)
    {
        return window.findChild<QSlider*>(QStringLiteral("compressionSlider"));
    }
    // Found by type alone, so this relies on the window having a single combo box.
    static QComboBox* methodList(const CompressionWindow& window) { return window.findChild<QComboBox*>(); }
    static QString valueText(const CompressionWindow& window)
    {
        return window.findChild<QLabel*>(QStringLiteral("compressionValue"))->text();
    }
    static QPushButton* passwordButton(const CompressionWindow& window)
    {
        return control<QPushButton>(window, QStringLiteral("Установить пароль"));
    }

private Q_SLOTS:
    void storedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("shown");   // slider position or list index
        QTest::addColumn<int>("value");
        QTest::newRow("jpeg stored") << "JpegCompression" << "55" << int(CompressionFormat::Jpeg) << 55 << 55;
        // A number too low for JPEG, a text that is no number and a missing value all fall back to
        // 80.
        QTest::newRow("jpeg 5") << "JpegCompression" << "5" << int(CompressionFormat::Jpeg) << 80 << 80;
        QTest::newRow("jpeg not a number") << "JpegCompression" << "high" << int(CompressionFormat::Jpeg) << 80 << 80;
        QTest::newRow("jpeg absent") << "" << "" << int(CompressionFormat::Jpeg) << 80 << 80;
        // PNG runs backwards: the value handed out is 8 minus the slider position, so position 1
        // gives 7 and position 7 gives 1. A stored 0 or 9 lies outside 1 to 7 and falls back to
        // position 5, which gives 3.
        QTest::newRow("png 1 is level 7") << "PNGCompression" << "1" << int(CompressionFormat::Png) << 1 << 7;
        QTest::newRow("png 7 is level 1") << "PNGCompression" << "7" << int(CompressionFormat::Png) << 7 << 1;
        QTest::newRow("png 0") << "PNGCompression" << "0" << int(CompressionFormat::Png) << 5 << 3;
        QTest::newRow("png 9") << "PNGCompression" << "9" << int(CompressionFormat::Png) << 5 << 3;
        // TIFF hands out 10 plus the list index, so index 0 gives 10 and index 2 gives 12. A
        // stored -1 or 3 is no index of the list and falls back to 1, which gives 11.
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
        chooseFormat(window, format == int(CompressionFormat::Png) ? CompressionFormat::Jpeg : CompressionFormat::Png);
        chooseFormat(window, CompressionFormat(format));
        QVERIFY(formatButton(window, format)->isChecked());
        if (format == int(CompressionFormat::Tiff)) {
            QCOMPARE(methodList(window)->currentIndex(), shown);
            // The window is never shown, so isVisible() would be false for every control.
            // isVisibleTo() tells whether the control would appear if the window did.
            QVERIFY(methodList(window)->isVisibleTo(&window));
            QVERIFY(!slider(window)->isVisibleTo(&window));
        } else {
            QCOMPARE(slider(window)->value(), shown);
        }
        window.accept();
        QCOMPARE(window.choice().compressionValue, value);
        QCOMPARE(int(window.choice().compressionFormat), format);
        // accept() stores the position shown, not the value handed out: PNG "1" stays "1" while
        // the choice carries 7. A bad entry is replaced by its fallback, so a JPEG "5" becomes
        // "80".
        QCOMPARE(settings.value(m_prefix + (format == 1 ? "JpegCompression" : format == 2 ? "PNGCompression" : "TIFFCompression")).toString(),
                 QString::number(shown));
    }

    void labelsFollowTheSlider()
    {
        const auto owned = settingsWith(QString(), QString());
        QSettings& settings = *owned;
        CompressionWindow window(settings, m_prefix);
        // No format is chosen first: with nothing stored the window starts on JPEG, and its label
        // shows the slider's number as it is.
        slider(window)->setValue(64);
        QCOMPARE(valueText(window), QStringLiteral("Качество: 64 %"));
        chooseFormat(window, CompressionFormat::Png);
        slider(window)->setValue(2);
        // The label shows the turned value, 8 - 2 = 6, not the slider position.
        QCOMPARE(valueText(window), QStringLiteral("Сжатие: 6"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Параметры сохранения"));
    }

    void cancelWritesNothing()
    {
        const auto owned = settingsWith(QStringLiteral("JpegCompression"), QStringLiteral("40"));
        QSettings& settings = *owned;
        CompressionWindow window(settings, m_prefix);
        // Moved away from the stored 40, so that a write made on cancel would show up as 90.
        slider(window)->setValue(90);
        window.reject();
        QCOMPARE(window.choice().compressionValue, 0);
        QCOMPARE(int(window.choice().compressionFormat), 0);
        QCOMPARE(settings.value(m_prefix + QStringLiteral("JpegCompression")).toString(), QStringLiteral("40"));
    }

    // A password set and then cancelled with the window must not encrypt the next save.
    void passwordLastsOneShowing()
    {
        const auto owned = settingsWith(QString(), QString());
        QSettings& settings = *owned;
        CompressionSetup setup;
        setup.passwordButton = true;
        setup.tiffEnabled = false;
        {
            CompressionWindow window(settings, m_prefix);
            window.prepare(setup);
            QVERIFY(passwordButton(window)->isVisibleTo(&window));
            QVERIFY(!formatButton(window, int(CompressionFormat::Tiff))->isEnabled());
            // The asker stands in for the password prompt and answers at once. Its spaces and
            // quotes make a password that is not a plain word.
            window.setPasswordAsker([](QWidget*) { return QStringLiteral("a \"b\" c"); });
            passwordButton(window)->click();
            window.reject();
            QVERIFY(window.choice().currentPassword.isEmpty());
        }
        {
            // The same settings as before but a new window and no asker: a password kept in the
            // settings by the first window would come back here.
            CompressionWindow window(settings, m_prefix);
            window.prepare(setup);
            window.accept();
            QVERIFY(window.choice().confirmed());
            QVERIFY(window.choice().currentPassword.isEmpty());
        }
        {
            CompressionWindow window(settings, m_prefix);
            window.prepare(setup);
            window.setPasswordAsker([](QWidget*) { return QStringLiteral("first"); });
            passwordButton(window)->click();
            window.setPasswordAsker([](QWidget*) { return QStringLiteral("second"); });
            // Asking again replaces the earlier password, so the last answer is the one handed
            // out.
            passwordButton(window)->click();
            window.accept();
            QCOMPARE(window.choice().currentPassword, QStringLiteral("second"));
        }
    }

    void passwordButtonHiddenUnlessAsked()
    {
        const auto owned = settingsWith(QString(), QString());
        QSettings& settings = *owned;
        // prepare() is not called, so this checks the state the window has from its constructor.
        CompressionWindow window(settings, m_prefix);
        QVERIFY(!passwordButton(window)->isVisibleTo(&window));
    }
};

QTEST_MAIN(tst_CompressionWindow)
#include "tst_CompressionWindow.moc"
