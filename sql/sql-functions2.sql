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
