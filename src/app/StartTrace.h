#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>

namespace strivela {

class PageView;
class Reader;

// Where the start's time goes, printed to stderr when STRIVELA_TRACE is set: each step with
// the milliseconds since the process started (the kernel's start time, so the loading of the
// program and its libraries counts too) and since the step before. The steps after the window
// is built come from the reader and the page view: the pages listed, the first page unpacked,
// its first drawing, the first paint showing it and its final (smooth) drawing.
class StartTrace : public QObject {
    Q_OBJECT
public:
    // Reads the variable; a trace that is off does nothing.
    StartTrace();

    bool isOn() const { return m_on; }
    void mark(const char* step);
    // Follows the first comic opened into the window.
    void watch(Reader& reader, PageView& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Milliseconds from the process's start to now, on the monotonic clock.
    static double sinceProcessStart();
    void onPageDrawn();

    bool m_on = false;
    double m_last = 0;
    PageView* m_view = nullptr;
    bool m_listed = false;
    bool m_unpacked = false;
    bool m_drawn = false;
    bool m_painted = false;
    bool m_final = false;
};

} // namespace strivela
