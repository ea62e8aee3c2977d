/*
 * Turns the router's listing into an OpenAPI 3.1 JSON object. openApiDocument goes through the
 * routes once and files what operationOf builds under the route's path in OpenAPI spelling and its
 * lower-case method. operationOf derives the path parameters from the pattern and the security
 * entry from the route's access, so a changed route changes its description with it. The fixed
 * parts, such as the security schemes and the Error schema, are written at the end and are what
 * the operations refer to by name.
 */
#include "api/OpenApiDocument.hpp"

#include <boost/json/array.hpp>

namespace kestrun::api {
namespace {

// An operation's "security" entry refers to a key under "securitySchemes", so both places take the
// name from these constants.
const char* const kBearer = "bearer";
const char* const kOwnToken = "settingsToken";

// Uses the same test for a leading ":" as openApiPath; the two must agree, because OpenAPI wants a
// declared parameter for each {name} in a path.
std::vector<std::string> parametersOf(const std::string& pattern) {
    std::vector<std::string> names, segments;
    splitPath(pattern, segments);
    for (const std::string& segment : segments) {
        if (!segment.empty() && segment.front() == ':') names.push_back(segment.substr(1));
    }
    return names;
}

std::string lowerCase(std::string text) {
    // std::tolower is undefined for negative values other than EOF, which a plain char can hold,
    // hence the cast.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Call this only for a route that reads a body: whatever is not Multipart, BodyKind::None
// included, comes out as a required JSON object.
boost::json::object requestBodyOf(BodyKind kind) {
    if (kind == BodyKind::Multipart) {
        return {{"required", true},
                {"content",
                 {{"multipart/form-data",
                   {{"schema",
                     {{"type", "object"},
                      {"properties",
                       {{"file", {{"type", "string"}, {"contentMediaType", "application/octet-stream"}}}}},
                      {"required", boost::json::array{"file"}}}}}}}}};
    }
    return {{"required", true}, {"content", {{"application/json", {{"schema", {{"type", "object"}}}}}}}};
}

boost::json::object errorAnswer(const char* description) {
    return {{"description", description},
            {"content", {{"application/json", {{"schema", {{"$ref", "#/components/schemas/Error"}}}}}}}};
}

boost::json::object operationOf(const Router::Listing& route) {
    const RouteDescription& description = route.description;
    boost::json::object operation{{"summary", description.summary}};
    // For example "delete /friends/:friendshipId". The id stays unique as long as no two routes
    // share both method and pattern.
    operation["operationId"] = lowerCase(description.method) + " " + description.pattern;
    boost::json::array parameters;
    for (const std::string& name : parametersOf(description.pattern)) {
        parameters.push_back(
            {{"name", name}, {"in", "path"}, {"required", true}, {"schema", {{"type", "string"}}}});
    }
    if (!parameters.empty()) operation["parameters"] = std::move(parameters);
    if (description.body != BodyKind::None) operation["requestBody"] = requestBodyOf(description.body);
    // An exact code takes precedence over a range in OpenAPI, so the "401" added below describes
    // that case and "4XX" covers the other refusals.
    boost::json::object responses{{"2XX", {{"description", "Done"}}},
                                  {"4XX", errorAnswer("Refused; the error names the reason in German")}};
    if (route.access == Access::SignedIn) {
        operation["security"] = boost::json::array{{{kBearer, boost::json::array{}}}};
        responses["401"] = errorAnswer("Not signed in");
    } else if (route.access == Access::OwnToken) {
        operation["security"] = boost::json::array{{{kOwnToken, boost::json::array{}}}};
        responses["401"] = errorAnswer("Without the route's own token");
    } else {
        // An empty list says outright that no scheme is needed.
        operation["security"] = boost::json::array{};
    }
    operation["responses"] = std::move(responses);
    return operation;
}

}  // namespace

std::string openApiPath(const std::string& pattern) {
    std::string path;
    std::vector<std::string> segments;
    splitPath(pattern, segments);
    for (const std::string& segment : segments) {
        path += "/";
        path += !segment.empty() && segment.front() == ':' ? "{" + segment.substr(1) + "}" : segment;
    }
    // Each segment brings its own leading slash, so only a pattern without segments leaves the
    // path empty.
    return path.empty() ? "/" : path;
}

boost::json::object openApiDocument(const std::vector<Router::Listing>& routes,
                                    const std::vector<std::string>& gatewayFrameTypes,
                                    const std::string& version) {
    boost::json::object paths;
    for (const Router::Listing& route : routes) {
        // Looking up a new path inserts a null, which becomes an object once. Later methods join
        // it: GET and PUT of "/users/:userId/note" share one item. The same method on the same
        // path would replace the earlier operation.
        auto& item = paths[openApiPath(route.description.pattern)];
        if (!item.is_object()) item = boost::json::object{};
        item.as_object()[lowerCase(route.description.method)] = operationOf(route);
    }
    boost::json::array frameTypes;
    for (const std::string& type : gatewayFrameTypes) frameTypes.emplace_back(type);
    // Paths are relative to the server entry, so "/friends" is called as "/api/friends". OpenAPI
    // allows extra fields when their names start with "x-", which is how the gateway fits in.
    return {
        {"openapi", "3.1.0"},
        {"info", {{"title", "Kestrun REST API"}, {"version", version}}},
        {"servers", boost::json::array{{{"url", "/api"}}}},
        {"paths", std::move(paths)},
        {"components",
         {{"securitySchemes",
           {{kBearer, {{"type", "http"}, {"scheme", "bearer"}}},
            {kOwnToken,
             {{"type", "http"},
              {"scheme", "bearer"},
              {"description", "A token set in the server's settings"}}}}},
          {"schemas",
           {{"Error",
             {{"type", "object"},
              {"properties", {{"error", {{"type", "string"}}}}},
              {"required", boost::json::array{"error"}}}}}}}},
        {"x-gateway", {{"path", "/ws"}, {"clientFrameTypes", std::move(frameTypes)}}},
    };
}

}  // namespace kestrun::api
