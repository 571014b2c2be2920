#pragma once
// The demo mesh every new account starts with, and the DNS name a node gets from its host name.

#include "account_store.h"

#include <vector>

namespace tarnel::service {

// A Linux server and a Mac seen moments ago (online), an iPhone and a Windows PC seen hours or
// days ago (offline), with fresh ids and distinct addresses in 100.64.0.0/10.
std::vector<Node> demoNetwork();

// "Sala de Música" -> "sala-de-m-sica.mesh.internal": lower-case a-z and 0-9 kept, every other
// run of characters one hyphen.
QString meshDnsName(const QString &hostname);

}  // namespace tarnel::service
