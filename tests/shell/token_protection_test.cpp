/*
 * Tests TokenProtector, which turns a token into marked text and back using a 32-byte key file in
 * a folder plus a machine id, and read_or_create_secret. They check that a round trip restores the
 * token, that the marked text hides it and differs on each call, and that the folder and key file
 * are readable by their owner alone. They also check that altered, cut, unmarked or foreign texts
 * are refused, and that threads creating the key at the same moment all end up with one key. Each
 * test gets a fresh temporary root from the fixture.
 */
#include "shell/token_protection.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "shell/file_mode.hpp"
#include "shell/private_files.hpp"
#include "support/temp_dir.hpp"

namespace vesko::shell {
namespace {

namespace fs = std::filesystem;

class TokenProtectionTest : public ::testing::Test {
 protected:
  // root_ is declared before folder_, so it is built first; folder_'s initializer reads it.
  vesko::testing::TempDir root_;
  fs::path folder_ = root_ / "com.quorrel.vesko-launcher";
};

TEST_F(TokenProtectionTest, RoundTripWithAMarkerAndPrivateKeyFile) {
  TokenProtector protector(folder_, "machine-a");
  const std::string token = "session-token-Ω-123";
  auto marked = protector.protect(token);
  ASSERT_TRUE(marked.ok()) << marked.error();
  EXPECT_TRUE(TokenProtector::is_protected(*marked));
  // The plain token must not appear anywhere inside the marked text.
  EXPECT_EQ(marked->find(token), std::string::npos);
  EXPECT_NE(*protector.protect(token), *marked);  // a fresh nonce each time
  auto plain = protector.unprotect(*marked);
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(*plain, token);
  // An empty token must survive the round trip too.
  EXPECT_EQ(*protector.unprotect(*protector.protect("")), "");
  // Folder 0700 and key file 0600: only the owner may read them.
  EXPECT_EQ(file_mode(folder_), 0700u);
  EXPECT_EQ(file_mode(folder_ / "token-protection.key"), 0600u);
  EXPECT_EQ(fs::file_size(folder_ / "token-protection.key"), 32u);
}

TEST_F(TokenProtectionTest, TamperedDamagedOrForeignTextsFail) {
  TokenProtector protector(folder_, "machine-a");
  const std::string marked = *protector.protect("secret");
  std::string tampered = marked;
  // Changes one character 20 past the marker, swapping between 'A' and 'B' so it always differs
  // from the original.
  char& c = tampered[kProtectedMarker.size() + 20];
  c = c == 'A' ? 'B' : 'A';
  // Altered text, text with its last four characters cut, plain unmarked text, a bare marker, and
  // a marker followed by "!!!!".
  const std::string cases[] = {tampered, marked.substr(0, marked.size() - 4), "secret",
                               std::string(kProtectedMarker),
                               std::string(kProtectedMarker) + "!!!!"};
  for (const auto& text : cases) EXPECT_FALSE(protector.unprotect(text).ok()) << text;
  // Another computer: same key file, other machine id.
  EXPECT_FALSE(TokenProtector(folder_, "machine-b").unprotect(marked).ok());
  // Another key file (another user's folder).
  EXPECT_FALSE(TokenProtector(root_ / "other", "machine-a").unprotect(marked).ok());
}

TEST_F(TokenProtectionTest, ConcurrentFirstUseAgreesOnOneKey) {
  std::vector<std::string> keys(8);
  std::vector<std::thread> threads;
  for (auto& key : keys) {
    // Eight threads race to create the same 32-byte secret at folder_/k; each writes only its own
    // vector element.
    threads.emplace_back([&] { key = *read_or_create_secret(folder_ / "k", 32); });
  }
  for (auto& t : threads) t.join();
  // All threads must have read the same key, so only one creation took effect.
  for (const auto& key : keys) EXPECT_EQ(key, keys[0]);
}

}  // namespace
}  // namespace vesko::shell
