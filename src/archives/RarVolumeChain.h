#pragma once

#include "common/CallbackBarrier.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct archive;

namespace strivela {

// The volumes of a RAR set as libarchive reads them, one file after the other, through
// callbacks of ours, so that the move to the next volume can be announced, and refused, the
// way unrar does. A chain serves one read handle; a new handle takes a new chain.
class RarVolumeChain {
public:
    // Told as reading moves on to the volume index (counted from 0) at path; false refuses
    // it, and reading fails there.
    using Announce = std::function<bool(int index, const QString& path)>;

    // The most volumes a set may have.
    static constexpr int kMaxVolumes = 10000;

    RarVolumeChain(CallbackBarrier& barrier, Announce announce);
    ~RarVolumeChain();
    RarVolumeChain(const RarVolumeChain&) = delete;
    RarVolumeChain& operator=(const RarVolumeChain&) = delete;

    // Sets the callbacks on a and hands it every volume, in order; false when libarchive
    // refuses one. The chain must outlive a's reading.
    bool attach(archive* a, const QStringList& volumes);
    // The volume being read, counted from 0.
    int currentVolume() const { return m_current; }

    // The volume that follows this one by its name ("x.part1.rar" → "x.part2.rar",
    // "x.rar" → "x.r00", "x.r00" → "x.r01"); empty when the name is no volume name.
    static QString nextVolumeName(const QString& volume);
    // This volume and the ones that follow it on disk, in order.
    static QStringList volumeSet(const QString& firstVolume);

    // One file of the set, as the callbacks see it.
    struct Node {
        RarVolumeChain* owner = nullptr;
        int index = 0;
        QString path;
        int fd = -1;
        qint64 size = 0;
        QByteArray buffer;
    };
    // The callbacks' work: they run inside libarchive, through the barrier.
    int openNode(Node& node);
    void closeNode(Node& node);
    int switchNode(Node* from, Node* to);
    CallbackBarrier& barrier() { return m_barrier; }

private:
    CallbackBarrier& m_barrier;
    Announce m_announce;
    archive* m_archive = nullptr;
    std::vector<std::unique_ptr<Node>> m_nodes;
    int m_current = 0;
};

} // namespace strivela
