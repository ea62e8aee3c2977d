#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/User.hpp"

namespace kestrun::store {

class Database;

struct Credentials {
    model::User user;
    std::string password_hash;
};

enum class UniqueField { None, Username, Email };

class UserRepository {
  public:
    explicit UserRepository(Database& database) : database_(database) {}

    // Inserts the user; returns which unique field was already taken instead of throwing for it.
    // `usernameKey` is the case-folded name that must be unique, `usernameSkeleton` its look-alike form.
    UniqueField create(const model::User& user, const std::string& usernameKey,
                       const std::string& usernameSkeleton, const std::string& passwordHash);

    std::optional<model::User> findById(const std::string& id);
    std::optional<Credentials> findCredentialsByEmail(const std::string& email);
    std::optional<Credentials> findCredentialsById(const std::string& id);
    bool emailTaken(const std::string& email);
    std::vector<model::User> all();

  private:
    Database& database_;
};

}  // namespace kestrun::store
