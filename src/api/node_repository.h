#pragma once

#include <QCoroTask>

#include <memory>
#include <vector>

class ApiClient;
class ServerNode;

// The panel's server nodes.
class NodeRepository
{
public:
    explicit NodeRepository(ApiClient &client);
    virtual ~NodeRepository() = default;

    // In the panel's order; entries that are not node records are skipped.
    virtual QCoro::Task<std::vector<std::shared_ptr<ServerNode>>> fetchNodes();

private:
    ApiClient &m_client;
};
