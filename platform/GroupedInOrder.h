#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <utility>

// values[i] grouped under keys[i] (empty where keys is shorter), the keys in
// the order first met: what a message tells of items each left for a reason
// (what held them), one sentence a reason.
template <typename T>
QList<std::pair<QString, QList<T>>> groupedInOrder(const QList<QString>& keys,
                                                   const QList<T>& values) {
    QList<std::pair<QString, QList<T>>> groups;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString key = keys.value(i);
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&key](const auto& group) { return group.first == key; });
        if (it == groups.end())
            it = groups.insert(groups.end(), {key, {}});
        it->second.append(values[i]);
    }
    return groups;
}
