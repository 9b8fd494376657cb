#include "panels/PanelDetector.h"

#include "panels/GreyPage.h"
#include "panels/GutterMap.h"
#include "panels/GutterSplit.h"
#include "panels/PageBackground.h"
#include "panels/PanelMerge.h"
#include "panels/PanelOrder.h"

namespace strivela {

QVector<QRect> PanelDetector::detect(const QImage& page, Order order)
{
    const GreyPage grey = GreyPage::fromImage(page);
    if (grey.isEmpty())
        return {};
    const QRect wholePage(QPoint(0, 0), page.size());
    const PageBackground background = PageBackground::estimate(grey);
    if (!background.isReliable())
        return {wholePage};
    const GutterMap map(grey, background);
    const GutterSplit split(map, order == Order::RightToLeft ? GutterSplit::Columns::RightToLeft
                                                             : GutterSplit::Columns::LeftToRight);
    QVector<QRect> panels;
    for (const QRect& panel : PanelMerge::panels(split.pieces(), QSize(grey.width(), grey.height())))
        panels.append(grey.toPage(panel).intersected(wholePage));
    // The cuts give the order of a page of straight rows and columns; rows that do not line up
    // (staggered, or one panel reaching into the row above) are read by where the panels lie.
    return PanelOrder::inReadingOrder(panels, order == Order::RightToLeft ? PanelOrder::Columns::RightToLeft
                                                                         : PanelOrder::Columns::LeftToRight);
}

} // namespace strivela
