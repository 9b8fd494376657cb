#include "common/CallbackBarrier.h"

#include <QTest>

#include <cstdlib>
#include <new>
#include <stdexcept>

using namespace strivela;

namespace {

// qsort_r is the C library's own code: what its comparison throws must not pass through it.
struct Sorting {
    CallbackBarrier barrier;
    int calls = 0;
    int failAt = 0;   // the comparison that fails first, and every one after it; 0: none
};

int compare(const void* a, const void* b, void* context)
{
    auto* sorting = static_cast<Sorting*>(context);
    return sorting->barrier.run(0, [a, b, sorting] {
        ++sorting->calls;
        if (sorting->calls == sorting->failAt)
            throw std::bad_alloc();
        if (sorting->failAt != 0 && sorting->calls > sorting->failAt)
            throw std::runtime_error("a later failure");
        return *static_cast<const int*>(a) - *static_cast<const int*>(b);
    });
}

} // namespace

class tst_CallbackBarrier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void throwsOnceTheLibraryReturned();
    void passesResultsThrough();
};

void tst_CallbackBarrier::throwsOnceTheLibraryReturned()
{
    Sorting state;
    state.failAt = 1;
    int numbers[] = {5, 3, 9, 1, 7, 2};
    qsort_r(numbers, 6, sizeof(int), compare, &state);
    // The library ran to its end; the first failure is the one that comes out, once.
    QVERIFY(state.calls > 1);
    QVERIFY(state.barrier.hasCaught());
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, state.barrier.rethrowCaught());
    QVERIFY(!state.barrier.hasCaught());
    state.barrier.rethrowCaught();
}

void tst_CallbackBarrier::passesResultsThrough()
{
    Sorting state;
    int numbers[] = {5, 3, 9, 1, 7, 2};
    qsort_r(numbers, 6, sizeof(int), compare, &state);
    QVERIFY(!state.barrier.hasCaught());
    QCOMPARE(QList<int>(std::begin(numbers), std::end(numbers)), (QList<int>{1, 2, 3, 5, 7, 9}));
}

QTEST_GUILESS_MAIN(tst_CallbackBarrier)
#include "tst_CallbackBarrier.moc"
