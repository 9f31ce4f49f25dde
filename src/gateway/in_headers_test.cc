/*
 * Checks the readers of Authentication-Results: and Received: values against sample fields. Shown
 * flattens parsed results into one string, so a whole structure is compared at once and a failure
 * prints readably. The verdict test passes what ParseAuthenticationResults read on to
 * ShowsAuthentic, with x.de as the From: domain in each case.
 */
#include "gateway/in_headers.h"

#include <gtest/gtest.h>

#include <string>

namespace gateway {
namespace {

// The results as "method=result name=value ...;" for comparison.
std::string Shown(const AuthResults& r) {
  std::string s = r.authservId + ":";
  for (const AuthResult& result : r.results) {
    s += " " + result.method + "=" + result.result;
    // Values appear without their quotes, so a ";" may belong to a value: reason="no; match" shows
    // as reason=no; match.
    for (const AuthProperty& p : result.properties) s += " " + p.name + "=" + p.value;
    s += ";";
  }
  return s;
}

struct ParseCase {
  const char* value;
  const char* shown;
};

TEST(InHeaders, AuthenticationResultsAreReadAsTheirServersWriteThem) {
  // The id keeps its letter case while methods and results come out in lower case; the version is
  // dropped after the id and in SPF/1. In the last case the lone x has no "=" and yields no
  // result.
  const ParseCase cases[] = {
      // OpenDKIM and OpenDMARC, folded, with comments and a quoted value.
      {"mx.box.test;\r\n\tdkim=pass (2048-bit key; unprotected) header.d=example.org\r\n"
       "\theader.i=@example.org header.b=\"Qx3/+ab=\";\r\n\tdmarc=pass (p=none dis=none) "
       "header.from=example.org",
       "mx.box.test: dkim=pass header.d=example.org header.i=@example.org header.b=Qx3/+ab=; "
       "dmarc=pass header.from=example.org;"},
      // rspamd: a version, upper case, blanks around "=", a reason.
      {"MX.Box.Test 1; DKIM = Pass header.d = x.de; SPF/1=softfail reason=\"no; match\" "
       "smtp.mailfrom=a@x.de",
       "MX.Box.Test: dkim=pass header.d=x.de; spf=softfail reason=no; match "
       "smtp.mailfrom=a@x.de;"},
      {"mx.box.test; none", "mx.box.test:"},
      {"(a comment) \"quoted.id\" ; arc=none", "quoted.id: arc=none;"},
      // A result without its ";" in front still is a result of its own.
      {"mx; dkim=fail header.d=x.de dmarc=pass header.from=x.de",
       "mx: dkim=fail header.d=x.de; dmarc=pass header.from=x.de;"},
      // A result inside a comment is none; nested comments end where they end.
      {"mx; (dmarc=pass (really) header.from=x.de) dkim=none", "mx: dkim=none;"},
      {"mx; dkim=pass header.b=abc==; x", "mx: dkim=pass header.b=abc==;"},
  };
  for (const ParseCase& c : cases) {
    AuthResults r;
    EXPECT_TRUE(ParseAuthenticationResults(c.value, r)) << c.value;
    EXPECT_EQ(Shown(r), c.shown) << c.value;
  }
  AuthResults r;
  // Without its comment nothing stands in front of the ";", so there is no authserv-id, whatever
  // results follow.
  EXPECT_FALSE(ParseAuthenticationResults("  (only a comment) ; dkim=pass", r));
}

struct AuthenticCase {
  const char* value;
  bool acceptSpf;
  bool authentic;
};

TEST(InHeaders, ThePassMustBeForTheFromDomain) {
  // ax.de ends in the letters of x.de but is no parent of it, and sub.x.de is a child, so neither
  // counts; header.i alone does not either. The last case needs the search to go on past a failed
  // and a foreign dkim result.
  const AuthenticCase cases[] = {
      {"mx; dmarc=pass header.from=X.DE", false, true},
      {"mx; dmarc=pass header.from=sub.x.de", false, false},
      {"mx; dmarc=fail header.from=x.de", false, false},
      {"mx; dmarc=pass", false, false},
      {"mx; dkim=pass header.d=x.de", false, true},
      {"mx; dkim=pass header.d=de", false, true},  // a parent domain
      {"mx; dkim=pass header.d=ax.de", false, false},
      {"mx; dkim=pass header.d=sub.x.de", false, false},
      {"mx; dkim=pass header.i=@x.de", false, false},
      {"mx; spf=pass smtp.mailfrom=bounce@x.de", false, false},
      {"mx; spf=pass smtp.mailfrom=bounce@x.de", true, true},
      {"mx; spf=pass smtp.mailfrom=x.de", true, true},
      {"mx; spf=pass smtp.mailfrom=bounce@y.de", true, false},
      {"mx; spf=fail smtp.mailfrom=bounce@x.de", true, false},
      {"mx; dkim=fail header.d=x.de; dkim=pass header.d=y.de; dkim=pass header.d=x.de", false,
       true},
  };
  for (const AuthenticCase& c : cases) {
    AuthResults r;
    // ASSERT rather than EXPECT, as a verdict on results that were not read would say nothing.
    ASSERT_TRUE(ParseAuthenticationResults(c.value, r));
    EXPECT_EQ(ShowsAuthentic(r, "x.de", c.acceptSpf), c.authentic) << c.value;
  }
}

TEST(InHeaders, ReceivedGivesItsHostAndDate) {
  ReceivedTrace t = ParseReceived(
      "from mail.example.org (mail.example.org [192.0.2.7])\r\n\tby MX.Box.Test (Postfix) "
      "with ESMTPS id 4Y2abc\r\n\tfor <wahl@box.test>; Tue, 3 Dec 2024 09:15:42 +0100 (CET)");
  EXPECT_EQ(t.byHost, "mx.box.test");
  // The trailing (CET) is a comment and is dropped; the offset +0100 stays.
  EXPECT_EQ(t.date, "Tue, 3 Dec 2024 09:15:42 +0100");
  // "by" in a comment is no clause.
  t = ParseReceived("from x (helo by evil.test) by mx.box.test; Tue, 3 Dec 2024 09:15:42 +0100");
  EXPECT_EQ(t.byHost, "mx.box.test");
  t = ParseReceived("from x with local");
  EXPECT_EQ(t.byHost, "");
  EXPECT_EQ(t.date, "");
}

}  // namespace
}  // namespace gateway
