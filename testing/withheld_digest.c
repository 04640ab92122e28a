// A preloaded library that withholds one digest from OpenSSL's providers, for whole runs of a program
// built without the sanitizers, as a configuration whose providers lack it would (the FIPS provider
// alone offers no MD5): for the algorithm named in WITHHELD_DIGEST (e.g. "MD5"), EVP_MD_fetch gives
// nothing and queues the error OpenSSL queues then ("unsupported"), and the providers' lists of their
// digests (OSSL_PROVIDER_query_operation) leave it out. Every other fetch, TLS's own included, is
// OpenSSL's.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <openssl/core_dispatch.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

typedef EVP_MD* (*FetchFunction)(OSSL_LIB_CTX*, const char*, const char*);
typedef const OSSL_ALGORITHM* (*QueryFunction)(const OSSL_PROVIDER*, int, int*);
typedef void (*UnqueryFunction)(const OSSL_PROVIDER*, int, const OSSL_ALGORITHM*);

// Whether `names` (separated by colons) include the withheld digest.
static int Withheld(const char* names) {
  const char* withheld = getenv("WITHHELD_DIGEST");
  if (withheld == NULL || names == NULL) return 0;
  const size_t length = strlen(withheld);
  for (const char* name = names; *name != '\0';) {
    const char* colon = strchr(name, ':');
    const size_t size = colon != NULL ? (size_t)(colon - name) : strlen(name);
    if (size == length && strncasecmp(name, withheld, length) == 0) return 1;
    if (colon == NULL) break;
    name = colon + 1;
  }
  return 0;
}

EVP_MD* EVP_MD_fetch(OSSL_LIB_CTX* context, const char* algorithm, const char* properties) {
  if (Withheld(algorithm)) {
    ERR_new();
    ERR_set_debug(OPENSSL_FILE, OPENSSL_LINE, "inner_evp_generic_fetch");
    ERR_set_error(ERR_LIB_EVP, ERR_R_UNSUPPORTED, "Global default library context, Algorithm (%s : 0), Properties (%s)",
                  algorithm, properties != NULL ? properties : "<null>");
    return NULL;
  }
  const FetchFunction real_fetch = (FetchFunction)dlsym(RTLD_NEXT, "EVP_MD_fetch");
  return real_fetch != NULL ? real_fetch(context, algorithm, properties) : NULL;
}

// The digest list last handed out without the withheld one, per thread, and the provider's own.
static _Thread_local OSSL_ALGORITHM filtered[256];
static _Thread_local const OSSL_ALGORITHM* original;

const OSSL_ALGORITHM* OSSL_PROVIDER_query_operation(const OSSL_PROVIDER* provider, int operation, int* no_store) {
  const QueryFunction real_query = (QueryFunction)dlsym(RTLD_NEXT, "OSSL_PROVIDER_query_operation");
  const OSSL_ALGORITHM* algorithms = real_query(provider, operation, no_store);
  if (operation != OSSL_OP_DIGEST || algorithms == NULL) return algorithms;
  size_t kept = 0;
  for (const OSSL_ALGORITHM* a = algorithms; a->algorithm_names != NULL && kept + 1 < 256; ++a) {
    if (!Withheld(a->algorithm_names)) filtered[kept++] = *a;
  }
  memset(&filtered[kept], 0, sizeof(filtered[kept]));
  original = algorithms;
  return filtered;
}

void OSSL_PROVIDER_unquery_operation(const OSSL_PROVIDER* provider, int operation, const OSSL_ALGORITHM* algorithms) {
  const UnqueryFunction real_unquery = (UnqueryFunction)dlsym(RTLD_NEXT, "OSSL_PROVIDER_unquery_operation");
  real_unquery(provider, operation, algorithms == filtered ? original : algorithms);
}
