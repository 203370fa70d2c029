-- Server functions, second part: loaded after the schema upgrade, so they
-- may rely on every table. Also reloaded on demand.
-- Every statement can run again on a database where it already ran.

-- A materialized view is made again only when its definition changed: the
-- version of the definition is kept in its comment.
CREATE OR REPLACE FUNCTION pg_temp.vesk_matview(name text, version text, query text, keycol text)
RETURNS void LANGUAGE plpgsql AS $f$
DECLARE
    rel regclass := to_regclass(format('public.%I', name));
BEGIN
    IF rel IS NOT NULL AND obj_description(rel, 'pg_class') IS NOT DISTINCT FROM version THEN
        RETURN;
    END IF;
    EXECUTE format('DROP MATERIALIZED VIEW IF EXISTS public.%I', name);
    EXECUTE format('CREATE MATERIALIZED VIEW public.%I AS %s', name, query);
    EXECUTE format('CREATE UNIQUE INDEX %I ON public.%I (%I)', name || '_' || keycol || '_idx', name, keycol);
    EXECUTE format('COMMENT ON MATERIALIZED VIEW public.%I IS %L', name, version);
END $f$;

-- Per work, the names of its rights holders in one text.
SELECT pg_temp.vesk_matview('nomsad', 'nomsad 1', $q$
    SELECT c.idoeu, string_agg(DISTINCT a.nom, ', ' ORDER BY a.nom)::text AS aggname
    FROM copyrightad c JOIN ad a ON a.idad = c.idad
    WHERE a.nom IS NOT NULL
    GROUP BY c.idoeu
$q$, 'idoeu');

-- Per work, the names of its authors (creator roles) in one text.
SELECT pg_temp.vesk_matview('authorsnames', 'authorsnames 1', $q$
    SELECT c.idoeu, left(string_agg(DISTINCT a.nom, ', ' ORDER BY a.nom), 200)::varchar(200) AS names
    FROM copyrightad c
    JOIN ad a ON a.idad = c.idad
    JOIN roles r ON r.role = c.role AND r.type = 'A'
    WHERE a.nom IS NOT NULL
    GROUP BY c.idoeu
$q$, 'idoeu');

-- Numbers of quotes and invoices. The program stores a document without
-- number; on insert the document gets the next sequence number of its
-- company and kind (uniqueseq) and a number made from the company's format
-- (format_numerodevis for quotes, format_numerofacture for invoices):
-- %year% or %annee% is the year of the document's date (today when none),
-- %month% or %mois% its month, %seq% the sequence number on four digits. A
-- format without %seq% gets the sequence number appended; no format gives
-- "D" or "F", the year, "-" and the sequence number.
CREATE OR REPLACE FUNCTION bmdocs_number() RETURNS trigger
    LANGUAGE plpgsql AS $$
DECLARE
    fmt text;
    d date := COALESCE(NEW.datedoc, current_date);
BEGIN
    IF NEW.uniqueseq IS NULL OR NEW.number IS NULL THEN
        -- one numbering at a time per company and kind
        PERFORM pg_advisory_xact_lock(hashtext('bmdocs_number'), hashtext(NEW.idsociete::text || NEW.doctype));
    END IF;
    IF NEW.uniqueseq IS NULL THEN
        SELECT COALESCE(max(b.uniqueseq), 0) + 1 INTO NEW.uniqueseq
        FROM bmdocs b WHERE b.idsociete = NEW.idsociete AND b.doctype = NEW.doctype;
    END IF;
    IF NEW.number IS NULL THEN
        SELECT CASE WHEN NEW.doctype = 'F' THEN s.format_numerofacture ELSE s.format_numerodevis END
        INTO fmt FROM societes s WHERE s.idsociete = NEW.idsociete;
        fmt := COALESCE(NULLIF(btrim(fmt), ''), NEW.doctype || '%year%-%seq%');
        IF strpos(lower(fmt), '%seq%') = 0 THEN
            fmt := fmt || '%seq%';
        END IF;
        fmt := regexp_replace(fmt, '%(year|annee)%', to_char(d, 'YYYY'), 'gi');
        fmt := regexp_replace(fmt, '%(month|mois)%', to_char(d, 'MM'), 'gi');
        NEW.number := regexp_replace(fmt, '%seq%', lpad(NEW.uniqueseq::text, 4, '0'), 'gi');
    END IF;
    RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS bmdocs_number ON bmdocs;
CREATE TRIGGER bmdocs_number BEFORE INSERT ON bmdocs
    FOR EACH ROW EXECUTE FUNCTION bmdocs_number();

-- The short name of an export file, read by the numbering of the exports.
CREATE OR REPLACE FUNCTION exports_canonicalname() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.canonicalname IS NULL AND NEW.nomfichier IS NOT NULL THEN
        NEW.canonicalname := regexp_replace(NEW.nomfichier, '^.*[\\/]', '');
    END IF;
    RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS exports_canonicalname ON exports;
CREATE TRIGGER exports_canonicalname BEFORE INSERT OR UPDATE OF nomfichier, canonicalname ON exports
    FOR EACH ROW EXECUTE FUNCTION exports_canonicalname();

-- Import keys written as an integer-array literal ("{12,15}"), as the
-- windows send them.
CREATE OR REPLACE FUNCTION import_keys(keys text) RETURNS integer[]
    LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF keys IS NULL OR btrim(keys) !~ '^\{\s*([0-9]{1,9}\s*(,\s*[0-9]{1,9}\s*)*)?\}$' THEN
        RAISE EXCEPTION 'import keys: "%" is not a list of keys', keys;
    END IF;
    RETURN keys::integer[];
END $$;

-- A title or a list of authors as the matching of royalty lines compares
-- them: accents taken off (unaccent: "é" -> "e", "Œ" -> "OE", "ß" -> "ss"),
-- letters in lower case, and everything but letters and digits dropped
-- (blanks, apostrophes, punctuation), so that "Ça plane pour moi !" and
-- "CA PLANE POUR MOI" compare equal. NULL reads as the empty text.
CREATE OR REPLACE FUNCTION matchingkey(t text) RETURNS text
    LANGUAGE sql IMMUTABLE PARALLEL SAFE SET search_path FROM CURRENT AS
$$ SELECT regexp_replace(lower(unaccent(COALESCE(t, ''))), '[^a-z0-9]+', '', 'g') $$;

-- Matches the unmatched royalty lines of the imports (lines without a work)
-- to works, in this order, each step only on the lines still unmatched:
--   1. the line's first code (code, codetype), then its second (code2,
--      codetype2), then its third (code3, codetype3), each sought among the
--      work codes (codesoeuvres) of the same type with the same code,
--      exactly (case and blanks count); a code of type "internal" is the
--      payer's own numbering and is sought only among the codes of the
--      line's payer (idthirdparty), any other type whatever the payer;
--   2. lines that no code matched: their title (cut to 100 characters) and
--      authors (cut to 50) against the title-and-authors codes ("T+A")
--      learnt for the line's payer, both compared through matchingkey
--      (accents, case, blanks and punctuation ignored); a line without a
--      title is not matched this way.
-- When several code rows fit, the oldest (lowest idcodeoeuvre) wins, so a
-- line is matched to one work only; idoeu and idcodeoeuvre are set
-- together. Codes that belong to no work are ignored. Returns the number
-- of lines matched.
CREATE OR REPLACE FUNCTION automatchworks(keys text) RETURNS integer
    LANGUAGE plpgsql AS $$
DECLARE
    ids integer[] := import_keys(keys);
    n integer := 0;
    k integer;
BEGIN
    -- the three slots in one pass, each line written once: one code row per
    -- type and code (and payer, for "internal"), so that every slot of a
    -- line joins one row at most, and the first slot that finds one wins
    WITH c AS MATERIALIZED (
        SELECT DISTINCT ON (x.codetype, x.code, CASE WHEN x.codetype = 'internal' THEN x.idthirdparty END)
               x.codetype, x.code, x.idthirdparty, x.idoeu, x.idcodeoeuvre
        FROM codesoeuvres x
        WHERE x.idoeu IS NOT NULL AND x.code <> '' AND x.codetype IS NOT NULL
        ORDER BY x.codetype, x.code, CASE WHEN x.codetype = 'internal' THEN x.idthirdparty END, x.idcodeoeuvre)
    UPDATE rights r SET idoeu = m.idoeu, idcodeoeuvre = m.idcodeoeuvre
    FROM (SELECT l.idright, COALESCE(c1.idoeu, c2.idoeu, c3.idoeu) AS idoeu,
                 CASE WHEN c1.idoeu IS NOT NULL THEN c1.idcodeoeuvre WHEN c2.idoeu IS NOT NULL THEN c2.idcodeoeuvre
                      ELSE c3.idcodeoeuvre END AS idcodeoeuvre
          FROM rights l
          LEFT JOIN c c1 ON c1.code = l.code AND c1.codetype = l.codetype
               AND (c1.codetype <> 'internal' OR c1.idthirdparty = l.idthirdparty)
          LEFT JOIN c c2 ON c2.code = l.code2 AND c2.codetype = l.codetype2
               AND (c2.codetype <> 'internal' OR c2.idthirdparty = l.idthirdparty)
          LEFT JOIN c c3 ON c3.code = l.code3 AND c3.codetype = l.codetype3
               AND (c3.codetype <> 'internal' OR c3.idthirdparty = l.idthirdparty)
          WHERE l.idimport = ANY (ids) AND l.idoeu IS NULL
            AND (c1.idoeu IS NOT NULL OR c2.idoeu IS NOT NULL OR c3.idoeu IS NOT NULL)) m
    WHERE r.idright = m.idright;
    GET DIAGNOSTICS n = ROW_COUNT;
    UPDATE rights r SET idoeu = c.idoeu, idcodeoeuvre = c.idcodeoeuvre
    FROM (SELECT DISTINCT ON (x.idthirdparty, matchingkey(x.titre), matchingkey(x.auteur))
                 x.idthirdparty, matchingkey(x.titre) AS tkey, matchingkey(x.auteur) AS akey, x.idoeu, x.idcodeoeuvre
          FROM codesoeuvres x
          WHERE x.codetype = 'T+A' AND x.idoeu IS NOT NULL AND matchingkey(x.titre) <> ''
          ORDER BY x.idthirdparty, matchingkey(x.titre), matchingkey(x.auteur), x.idcodeoeuvre) c
    WHERE r.idimport = ANY (ids) AND r.idoeu IS NULL
      AND c.idthirdparty = r.idthirdparty
      AND c.tkey = matchingkey(left(r.title, 100)) AND c.akey = matchingkey(left(r.authors, 50));
    GET DIAGNOSTICS k = ROW_COUNT;
    RETURN n + k;
END $$;

-- Gives the works of the matched lines of the imports the codes those lines
-- carry (each of the three slots with a code and a type) that the work does
-- not hold yet, marked with the line's import and payer. Returns the number
-- of codes added.
CREATE OR REPLACE FUNCTION createmissingcodes(keys text) RETURNS integer
    LANGUAGE plpgsql AS $$
DECLARE
    ids integer[] := import_keys(keys);
    n integer;
BEGIN
    INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport)
    SELECT DISTINCT ON (s.idoeu, s.codetype, s.code) s.idoeu, s.codetype, s.code,
           left(s.title, 100), left(s.authors, 50), s.idthirdparty, s.idimport
    FROM (SELECT r.idright, r.idoeu, r.idimport, r.idthirdparty, r.title, r.authors, x.codetype, left(x.code, 40) AS code
          FROM rights r
          CROSS JOIN LATERAL (VALUES (r.codetype, r.code), (r.codetype2, r.code2), (r.codetype3, r.code3)) x (codetype, code)
          WHERE r.idimport = ANY (ids) AND r.idoeu IS NOT NULL
            AND btrim(COALESCE(x.code, '')) <> '' AND btrim(COALESCE(x.codetype, '')) <> '') s
    WHERE NOT EXISTS (SELECT 1 FROM codesoeuvres c
                      WHERE c.idoeu = s.idoeu AND c.codetype = s.codetype AND c.code = s.code)
    ORDER BY s.idoeu, s.codetype, s.code, s.idright
    ON CONFLICT (idoeu, codetype, code) DO NOTHING;
    GET DIAGNOSTICS n = ROW_COUNT;
    RETURN n;
END $$;

-- Creates one work (marked with the import) for each distinct title,
-- authors and first code among the still unmatched lines of the imports
-- (no work, no songbook), gives it the line's codes and its title and
-- authors as learnt for the payer, and matches those lines to it. Returns
-- the number of works created.
CREATE OR REPLACE FUNCTION autocreateworks(keys text) RETURNS integer
    LANGUAGE plpgsql AS $$
DECLARE
    ids integer[] := import_keys(keys);
    g record;
    w integer;
    c integer;
    n integer := 0;
BEGIN
    FOR g IN SELECT r.idimport, r.idthirdparty, COALESCE(r.title, '') AS title, COALESCE(r.authors, '') AS authors,
                    COALESCE(r.code, '') AS code, COALESCE(r.codetype, '') AS codetype,
                    min(r.code2) AS code2, min(r.codetype2) AS codetype2, min(r.code3) AS code3, min(r.codetype3) AS codetype3
             FROM rights r
             WHERE r.idimport = ANY (ids) AND r.idoeu IS NULL AND r.id_recueil IS NULL
               AND btrim(COALESCE(r.songbook_text, '')) = ''
               AND (btrim(COALESCE(r.title, '')) <> '' OR btrim(COALESCE(r.code, '')) <> '')
             GROUP BY r.idimport, r.idthirdparty, COALESCE(r.title, ''), COALESCE(r.authors, ''),
                      COALESCE(r.code, ''), COALESCE(r.codetype, '')
             ORDER BY 1, 3, 4, 5 LOOP
        INSERT INTO oeu (titrelong, nomauteurs, idimport, idthirdparty)
        VALUES (left(g.title, 100), left(g.authors, 50), g.idimport, g.idthirdparty)
        RETURNING idoeu INTO w;
        n := n + 1;
        c := NULL;
        IF g.code <> '' AND g.codetype <> '' THEN
            INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport)
            VALUES (w, g.codetype, left(g.code, 40), left(g.title, 100), left(g.authors, 50), g.idthirdparty, g.idimport)
            RETURNING idcodeoeuvre INTO c;
        END IF;
        IF btrim(COALESCE(g.code2, '')) <> '' AND btrim(COALESCE(g.codetype2, '')) <> '' THEN
            INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport)
            VALUES (w, g.codetype2, left(g.code2, 40), left(g.title, 100), left(g.authors, 50), g.idthirdparty, g.idimport)
            ON CONFLICT (idoeu, codetype, code) DO NOTHING;
        END IF;
        IF btrim(COALESCE(g.code3, '')) <> '' AND btrim(COALESCE(g.codetype3, '')) <> '' THEN
            INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport)
            VALUES (w, g.codetype3, left(g.code3, 40), left(g.title, 100), left(g.authors, 50), g.idthirdparty, g.idimport)
            ON CONFLICT (idoeu, codetype, code) DO NOTHING;
        END IF;
        IF c IS NULL AND g.title <> '' THEN
            INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport)
            VALUES (w, 'T+A', left(g.title, 40), left(g.title, 100), left(g.authors, 50), g.idthirdparty, g.idimport)
            RETURNING idcodeoeuvre INTO c;
        END IF;
        UPDATE rights r SET idoeu = w, idcodeoeuvre = c
        WHERE r.idimport = g.idimport AND r.idoeu IS NULL AND r.id_recueil IS NULL
          AND btrim(COALESCE(r.songbook_text, '')) = ''
          AND r.idthirdparty IS NOT DISTINCT FROM g.idthirdparty
          AND COALESCE(r.title, '') = g.title AND COALESCE(r.authors, '') = g.authors
          AND COALESCE(r.code, '') = g.code AND COALESCE(r.codetype, '') = g.codetype;
    END LOOP;
    RETURN n;
END $$;
