#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>

#include "result/result.h"

namespace zorvan::cloud {

// The libcrypto functions the program calls, each under its own name.
// Macros of the library are spelled out with the functions behind them
// (BIO_get_mem_data is BIO_ctrl).
#define ZORVAN_CRYPTO_FUNCTIONS(F)        \
  F(ASN1_OCTET_STRING_free)               \
  F(ASN1_OCTET_STRING_new)                \
  F(ASN1_OCTET_STRING_set)                \
  F(ASN1_STRING_get0_data)                \
  F(ASN1_STRING_length)                   \
  F(BIO_ctrl)                             \
  F(BIO_free_all)                         \
  F(BIO_new)                              \
  F(BIO_new_mem_buf)                      \
  F(BIO_s_mem)                            \
  F(BN_bin2bn)                            \
  F(BN_free)                              \
  F(BN_to_ASN1_INTEGER)                   \
  F(ERR_clear_error)                      \
  F(ERR_error_string_n)                   \
  F(ERR_get_error)                        \
  F(EVP_DigestSign)                       \
  F(EVP_DigestSignInit)                   \
  F(EVP_MD_CTX_free)                      \
  F(EVP_MD_CTX_new)                       \
  F(EVP_PKEY_CTX_free)                    \
  F(EVP_PKEY_CTX_get_app_data)            \
  F(EVP_PKEY_CTX_get_keygen_info)         \
  F(EVP_PKEY_CTX_new_from_name)           \
  F(EVP_PKEY_CTX_set_app_data)            \
  F(EVP_PKEY_CTX_set_cb)                  \
  F(EVP_PKEY_CTX_set_rsa_keygen_bits)     \
  F(EVP_PKEY_free)                        \
  F(EVP_PKEY_generate)                    \
  F(EVP_PKEY_get_base_id)                 \
  F(EVP_PKEY_keygen_init)                 \
  F(EVP_sha256)                           \
  F(OSSL_DECODER_CTX_free)                \
  F(OSSL_DECODER_CTX_new_for_pkey)        \
  F(OSSL_DECODER_from_data)               \
  F(PEM_read_bio_PrivateKey)              \
  F(PEM_read_bio_X509)                    \
  F(PEM_write_bio_PrivateKey_traditional) \
  F(PEM_write_bio_X509)                   \
  F(RAND_bytes)                           \
  F(SHA1)                                 \
  F(X509V3_EXT_conf_nid)                  \
  F(X509V3_set_ctx)                       \
  F(X509_EXTENSION_free)                  \
  F(X509_NAME_add_entry_by_NID)           \
  F(X509_NAME_cmp)                        \
  F(X509_NAME_free)                       \
  F(X509_NAME_new)                        \
  F(X509_add1_ext_i2d)                    \
  F(X509_add_ext)                         \
  F(X509_check_ca)                        \
  F(X509_check_private_key)               \
  F(X509_cmp_time)                        \
  F(X509_free)                            \
  F(X509_get0_notAfter)                   \
  F(X509_get0_notBefore)                  \
  F(X509_get0_pubkey_bitstr)              \
  F(X509_get_ext_by_NID)                  \
  F(X509_get_issuer_name)                 \
  F(X509_get_serialNumber)                \
  F(X509_get_subject_name)                \
  F(X509_getm_notAfter)                   \
  F(X509_getm_notBefore)                  \
  F(X509_new)                             \
  F(X509_set_issuer_name)                 \
  F(X509_set_pubkey)                      \
  F(X509_set_subject_name)                \
  F(X509_set_version)                     \
  F(X509_sign)                            \
  F(X509_time_adj_ex)                     \
  F(X509_verify)                          \
  F(i2d_X509_NAME)

template <auto Function>
using PointerTo = decltype(Function);

struct CryptoLibrary {
#define ZORVAN_CRYPTO_POINTER(name) PointerTo<&::name> name;
  ZORVAN_CRYPTO_FUNCTIONS(ZORVAN_CRYPTO_POINTER)
#undef ZORVAN_CRYPTO_POINTER
};

// libcrypto is not linked: it is opened (once per process) by the first
// command that signs or makes keys, so that every other command starts
// without relocating it and running its start-up code.
Result<const CryptoLibrary*> LoadCryptoLibrary();

// The reason of the library's first queued failure, emptying its queue;
// when_none when nothing is queued.
std::string TakeCryptoFailure(const CryptoLibrary& crypto, const char* when_none);

// Frees an object that the library made; the library is loaded by then.
template <typename T, auto CryptoLibrary::*Free>
struct CryptoFree {
  void operator()(T* object) const { ((*LoadCryptoLibrary())->*Free)(object); }
};

}  // namespace zorvan::cloud
