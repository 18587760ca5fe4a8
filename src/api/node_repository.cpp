/*
 * Fetches the server list with one request and leaves reading the answer to
 * ServerNode::listFromData; request failures reach the caller.
 */
#include "api/node_repository.h"

#include "api/api_client.h"
#include "models/server_node.h"

NodeRepository::NodeRepository(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<std::vector<std::shared_ptr<ServerNode>>> NodeRepository::fetchNodes()
{
    const nlohmann::ordered_json data = co_await m_client.get(QStringLiteral("/api/v1/user/server/nodes"), true);
    co_return ServerNode::listFromData(data);
}
