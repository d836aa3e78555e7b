#include "data/git/ProjectRepositoryStore.h"

#include <gtest/gtest.h>

using namespace tolvaran;

TEST(RemoteNormalization, equivalentRemotesGiveOneCanonicalText)
{
    const struct
    {
        const char *remote;
        const char *expected; // nullptr: no canonical text
    } rows[] = {
        {"git@github.com:Owner/Repo.git", "github.com/owner/repo"},
        {"https://github.com/owner/repo", "github.com/owner/repo"},
        {"ssh://git@github.com:22/owner/repo.git", "github.com/owner/repo"},
        {"  HTTPS://GitHub.com/Owner/Repo.GIT/\n", "github.com/owner/repo"},
        {"https://alice:t0ken@github.com/owner/repo.git", "github.com/owner/repo"},
        {"github:owner/repo", "github.com/owner/repo"},
        {"GITHUB:owner/repo", "github.com/owner/repo"},
        {"gitlab:group/sub/project", "gitlab.com/group/sub/project"},
        {"bitbucket:team/app", "bitbucket.org/team/app"},
        {"forge.internal:team/app", "forge.internal/team/app"},
        {"git@forge.internal://team/app.git", "forge.internal/team/app"},
        // A user name (and a password) never becomes part of the identity.
        {"deploy@github.com:owner/repo.git", "github.com/owner/repo"},
        {"alice:s3cret@forge.internal:team/app", "forge.internal/team/app"},
        {"https://example.com/o/r.git.git", "example.com/o/r.git"},
        {"https://example.com/o/r?x=1#top", "example.com/o/r"},
        {"/srv/git/repo.git", nullptr},
        {"example.com/owner/repo", nullptr},
        {"https://example.com", nullptr},
        {"https://example.com/", nullptr},
        {"https://example.com/a/../b", nullptr},
        {"git@host:..", nullptr},
        {"", nullptr},
    };
    for (const auto &row : rows) {
        const auto normalized =
            ProjectRepositoryStore::normalizedRemote(QString::fromUtf8(row.remote));
        if (row.expected)
            EXPECT_EQ(normalized, QString::fromUtf8(row.expected)) << row.remote;
        else
            EXPECT_FALSE(normalized) << row.remote << " gave " << normalized->toStdString();
    }
}

TEST(RemoteNormalization, identityIsTheDigestOfTheWholeTextAndANameCutTo120)
{
    const auto identity = ProjectRepositoryStore::repositoryIdentity(
        QStringLiteral("github.com/owner/repo"));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->id,
              QStringLiteral("620c3a937ce854b7477cb2104a95692bbb64e64a90184e0d37d48ddfc20ec6f8"));
    EXPECT_EQ(identity->name, QStringLiteral("repo"));

    const QString longName(130, QLatin1Char('n'));
    const auto a = ProjectRepositoryStore::repositoryIdentity(QStringLiteral("h/") + longName);
    const auto b = ProjectRepositoryStore::repositoryIdentity(QStringLiteral("h/") + longName
                                                              + QStringLiteral("x"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, QString(120, QLatin1Char('n')));
    EXPECT_EQ(a->name, b->name);
    EXPECT_NE(a->id, b->id);

    EXPECT_FALSE(ProjectRepositoryStore::repositoryIdentity(QStringLiteral("///")));
    EXPECT_FALSE(ProjectRepositoryStore::repositoryIdentity(QString()));
}

TEST(RemoteNormalization, onlyPathsThatLookHarmlessMayBeShared)
{
    for (const char *allowed : {"src/main.cpp", "README.md", "docs/environment.md",
                                "config/env.local", "keys/README", "src/keyboard.c"}) {
        EXPECT_TRUE(ProjectRepositoryStore::canShare(QLatin1String(allowed))) << allowed;
    }
    for (const char *refused : {"/etc/passwd", "../outside.txt", "a/../b", ".env", "config/.ENV",
                                ".env.local", "app/.env.production", "server.pem", "tls/Site.KEY",
                                "cert.p12", "cert.PFX", "home/id_rsa.pub", "id_ed25519",
                                "aws_credentials.json", "config/Secrets.yml", ".envrc"}) {
        EXPECT_FALSE(ProjectRepositoryStore::canShare(QLatin1String(refused))) << refused;
    }
    EXPECT_FALSE(
        ProjectRepositoryStore::canShare(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}
