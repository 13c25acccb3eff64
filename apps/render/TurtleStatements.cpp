/*
 * Collects the statements of a Turtle text by running serd's reader over it. The reader calls back
 * for each base, prefix and statement, and the callbacks share a ReadingState passed as the
 * handle. Base and prefix directives update the serd environment, and statements are expanded
 * against it as it stands at that moment, so document order matters.
 */
#include "render/TurtleStatements.h"

#include <serd/serd.h>

namespace sibilo::render
{
namespace
{
// Borrows both pointers; readTurtle creates and frees the environment, and its caller owns the
// vector.
struct ReadingState
{
    SerdEnv* env = nullptr;
    std::vector<TurtleStatement>* statements = nullptr;
};

// Uses the node's byte count for the length; a missing node or buffer gives an empty string.
std::string textOf (const SerdNode* node)
{
    return node != nullptr && node->buf != nullptr ? std::string ((const char*) node->buf, node->n_bytes)
                                                   : std::string();
}

// A URI or prefixed name made absolute; any other node (a blank node, a literal) as it is.
std::string expanded (const SerdEnv* env, const SerdNode* node)
{
    if (node->type != SERD_URI && node->type != SERD_CURIE)
        return textOf (node);

    // The expanded node owns its buffer, so its text is copied before the node is freed. When a
    // prefix is unknown there is no buffer, and the text stays as written, such as "ex:gain".
    auto full = serd_env_expand_node (env, node);
    auto text = full.buf != nullptr ? textOf (&full) : textOf (node);
    serd_node_free (&full);
    return text;
}

SerdStatus onBase (void* handle, const SerdNode* uri)
{
    return serd_env_set_base_uri (static_cast<ReadingState*> (handle)->env, uri);
}

SerdStatus onPrefix (void* handle, const SerdNode* name, const SerdNode* uri)
{
    return serd_env_set_prefix (static_cast<ReadingState*> (handle)->env, name, uri);
}

SerdStatus onStatement (void* handle, SerdStatementFlags, const SerdNode*, const SerdNode* subject,
                        const SerdNode* predicate, const SerdNode* object, const SerdNode*, const SerdNode*)
{
    auto& state = *static_cast<ReadingState*> (handle);
    // The literal flag is kept because the bare text no longer tells a literal from a URI.
    state.statements->push_back ({ expanded (state.env, subject), expanded (state.env, predicate),
                                   expanded (state.env, object), object->type == SERD_LITERAL });
    return SERD_SUCCESS;
}

// serd prints what it cannot read; the callers say it in their own words instead.
SerdStatus onError (void*, const SerdError*)
{
    return SERD_SUCCESS;
}
} // namespace

// Appends without clearing, and the final test looks at the whole vector, so pass an empty one.
// Statements read before an error stay in it even when the result is false.
bool readTurtle (const std::string& text, const std::string& baseUri, std::vector<TurtleStatement>& statements)
{
    const auto base = serd_node_from_string (SERD_URI, (const uint8_t*) baseUri.c_str());
    ReadingState state;
    state.env = serd_env_new (&base);
    state.statements = &statements;

    // The null after the state means serd must not free it, as it lives on this stack.
    auto* reader = serd_reader_new (SERD_TURTLE, &state, nullptr, onBase, onPrefix, onStatement, nullptr);
    serd_reader_set_error_sink (reader, onError, nullptr);
    const auto status = serd_reader_read_string (reader, (const uint8_t*) text.c_str());
    serd_reader_free (reader);
    serd_env_free (state.env);

    return status == SERD_SUCCESS && ! statements.empty();
}
} // namespace sibilo::render
