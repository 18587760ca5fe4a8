// AppState: the node list, its order, the selection and latency probing.
#include "state/app_state.h"

#include "api/node_repository.h"
#include "models/node_inference.h"
#include "models/server_node.h"
#include "services/latency_probe_run.h"
#include "util/detached.h"

#include <QPointer>
#include <algorithm>

namespace {

// Region order first, then name in code-unit order.
void sortNodes(NodeList &list)
{
    // The sort is stable, so nodes with the same region index and the same name keep the order in
    // which the repository returned them.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        const int ra = NodeInference::regionSortIndex(a->region);
        const int rb = NodeInference::regionSortIndex(b->region);
        return ra != rb ? ra < rb : a->name < b->name;
    });
}

} // namespace

QCoro::Task<> AppState::loadNodes()
{
    if (!m_services.nodeRepository)
        co_return;
    QPointer<AppState> self(this);
    // Results of the old run belong to the list that is about to be replaced, so the run ends
    // first.
    _stopProbing();
    m_nodes = AsyncState<NodeList>::loading();
    Q_EMIT nodesReplaced();
    notify();
    try {
        NodeList list = co_await m_services.nodeRepository->fetchNodes();
        if (!self)
            co_return;
        sortNodes(list);
        m_nodes = AsyncState<NodeList>::withData(list);
        // The selection survives a reload if its id is still in the list. Otherwise it moves to
        // the first node after sorting, or to none for an empty list: with "b" selected and a new
        // list of "a" and "c", "a" becomes selected.
        const bool selectionKept = m_selectedNodeId && std::any_of(list.begin(), list.end(), [&](const auto &node) {
                                       return node->idStr() == *m_selectedNodeId;
                                   });
        if (!selectionKept)
            m_selectedNodeId = list.empty() ? std::nullopt : std::optional<QString>(list.front()->idStr());
        Q_EMIT nodesReplaced();
        notify();
        if (!list.empty())
            _startProbing(list);
    } catch (...) {
        if (!self)
            co_return;
        m_nodes = AsyncState<NodeList>::withError(std::current_exception());
        Q_EMIT nodesReplaced();
        notify();
    }
}

void AppState::refreshNodes()
{
    Detached::start(loadNodes());
}

std::shared_ptr<ServerNode> AppState::selectedNode() const
{
    const NodeList *list = m_nodes.data();
    if (!list || list->empty())
        return nullptr;
    // An id that matches no node falls through to the first one, so the result is null only when
    // there is no list or it is empty.
    if (m_selectedNodeId) {
        for (const auto &node : *list) {
            if (node->idStr() == *m_selectedNodeId)
                return node;
        }
    }
    return list->front();
}

void AppState::_startProbing(const NodeList &list)
{
    _stopProbing();
    m_probeRun = m_latencyProbe.probeAll(list);
    // The lambda keeps its own copy of the list. The copy holds shared pointers, so a latency
    // written through it reaches the same node objects that m_nodes shows.
    connect(m_probeRun.get(), &LatencyProbeRun::result, this, [this, list](const QString &nodeId, std::optional<int> ms) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto &node) { return node->idStr() == nodeId; });
        if (it != list.end()) {
            (*it)->latencyMs = ms;
            const NodeList *current = m_nodes.data();
            // The index sent with nodeUpdated is counted in the copy. It fits the current list
            // only if both hold the same nodes in the same order, which this comparison of
            // pointers checks.
            if (current && *current == list)
                Q_EMIT nodeUpdated(int(it - list.begin()));
        }
        notify();
    });
    // Started only after the connect, so that a result reported at once is not lost.
    m_probeRun->start();
}

void AppState::_stopProbing()
{
    if (!m_probeRun)
        return;
    m_probeRun->cancel();
    // The run may be reporting right now; let it unwind before it goes.
    m_probeRun.release()->deleteLater();
}
