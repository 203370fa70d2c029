-- Royalty statements: the computation of a period (calculedecomptes), the
-- net amount of one statement (calculate_net) and the SACEM distribution
-- number of a date. Loaded at every start and by the code reload.
-- Every statement can run again on a database where it already ran.
--
-- The rules below are written as the publisher's accountant states them.
-- Rates come from the configuration row (config), from the rights holders
-- (ad) and from the companies (societes); the rules the publisher may adjust
-- are the tables stmt_conditionweights, stmt_privatecopyrubrics and
-- stmt_netrules (vesk11.sql).

-- The SACEM distribution of a date: one distribution a quarter, 501 being
-- the first quarter of 1983.
CREATE OR REPLACE FUNCTION date2repartsacem(d date) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$ SELECT 501 + (extract(year FROM d)::integer - 1983) * 4 + (extract(month FROM d)::integer - 1) / 3 $$;

-- Balances (soldes) and payments are kept per currency, its code in upper
-- case; a row written without one is in the configuration's currency.
CREATE OR REPLACE FUNCTION stmt_currency() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    NEW.devise := upper(btrim(NEW.devise));
    IF NEW.devise IS NULL OR NEW.devise = '' THEN
        NEW.devise := COALESCE((SELECT upper(NULLIF(btrim(c.monnaie), '')) FROM config c ORDER BY c.idconfig LIMIT 1),
                               'EUR');
    END IF;
    RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS soldes_currency ON soldes;
CREATE TRIGGER soldes_currency BEFORE INSERT OR UPDATE OF devise ON soldes
    FOR EACH ROW EXECUTE FUNCTION stmt_currency();
DROP TRIGGER IF EXISTS payments_currency ON payments;
CREATE TRIGGER payments_currency BEFORE INSERT OR UPDATE OF devise ON payments
    FOR EACH ROW EXECUTE FUNCTION stmt_currency();

-- The share of a share-chain row by its share type (1 to 10, the order of
-- the program's share types).
CREATE OR REPLACE FUNCTION stmt_chainshare(c copyrightad, k integer) RETURNS double precision
    LANGUAGE sql STABLE PARALLEL SAFE AS $$
SELECT CASE k
    WHEN 1 THEN c.qpdepsacem WHEN 2 THEN c.qpdrmsacem WHEN 3 THEN c.qpphonosacem WHEN 4 THEN c.mechowned
    WHEN 5 THEN c.perfowned WHEN 6 THEN c.syncowned WHEN 7 THEN c.mechcoll WHEN 8 THEN c.perfcoll
    WHEN 9 THEN c.synccoll WHEN 10 THEN c.qpspecialsplitrate END $$;

-- Whether a country condition of direct rights holds for a territory: the
-- condition is a list of TIS numbers separated by commas, semicolons or
-- blanks; a leading "!" or "-" makes it the list of the countries excluded.
-- An empty condition always holds; a line without territory holds only an
-- exclusion.
CREATE OR REPLACE FUNCTION stmt_paysddholds(cond text, tisn integer) RETURNS boolean
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT CASE
    WHEN btrim(COALESCE(cond, '')) = '' THEN true
    WHEN btrim(cond) ~ '^[!-]' THEN tisn IS NULL OR NOT tisn::text = ANY (
        regexp_split_to_array(btrim(substr(btrim(cond), 2)), '[\s,;]+'))
    ELSE tisn IS NOT NULL AND tisn::text = ANY (regexp_split_to_array(btrim(cond), '[\s,;]+')) END $$;

-- The keys and indexes of a table, dropped: what is returned are the
-- statements that make them again as they were. A work table filled anew
-- with millions of rows is filled first and indexed after, which costs a
-- fraction of keeping its indexes up to date row by row.
CREATE OR REPLACE FUNCTION stmt_dropindexes(t regclass) RETURNS text[] LANGUAGE plpgsql AS $$
DECLARE
    remake text[] := '{}';
    ix record;
BEGIN
    FOR ix IN SELECT i.indexrelid, k.oid AS conoid, k.conname
              FROM pg_index i
              LEFT JOIN pg_constraint k ON k.conindid = i.indexrelid AND k.conrelid = i.indrelid
                                       AND k.contype IN ('p', 'u', 'x')
              WHERE i.indrelid = t ORDER BY i.indexrelid LOOP
        IF ix.conoid IS NOT NULL THEN
            remake := remake || format('ALTER TABLE %s ADD CONSTRAINT %I %s', t, ix.conname,
                                       pg_get_constraintdef(ix.conoid));
            EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', t, ix.conname);
        ELSE
            remake := remake || pg_get_indexdef(ix.indexrelid);
            EXECUTE format('DROP INDEX %s', ix.indexrelid::regclass);
        END IF;
    END LOOP;
    RETURN remake;
END $$;

-- ---------------------------------------------------------------------------
-- calculedecomptes: the statements of a period.
--
-- It replaces the contents of the work tables zdroits (one row per amount to
-- distribute) and zquoteparts (one row per share of a rights holder in such
-- an amount), all in the one transaction of the call: a failure or a cancel
-- leaves them as the previous computation left them. Two computations never
-- mix: the second waits for the first. Each computation writes its own
-- number in stmt_computation. It tells its steps with the notices
-- "progress: 1" to "progress: 7".
--
-- The rules:
--  1. The amounts to distribute are the royalty lines (rights) matched to a
--     work, paid (date_paid) within the period, bounds included, of a type
--     of right asked for, of the one work asked for when one is, and, when
--     private copying is ignored, not of a private-copy section of SACEM
--     (stmt_privatecopyrubrics). The amount is the amount the publisher kept
--     (amountpaid), in the line's own currency, in upper case: the column
--     the royalty import writes (currency), else the older devise, else the
--     configuration's currency; it is never converted here.
--     The 21 flags name the types 1 to 4 and 6 to 22 in that order; the
--     older type 5 (foreign rights, undivided) goes with the foreign rights:
--     it is taken when any of the seven flags of foreign rights is.
--  2. The rates in force for a work are its own rate rows (royaltiesad with
--     its idoeu); a work without any rate of its own takes the rate rows of
--     the active contracts that reach it through its groups, only those of
--     the highest contract level (etage) among them. A holder's default
--     rates only serve to fill rate rows; they pay nothing by themselves.
--  3. A rate row gives, for the type of a line, its rate of that type (qpdep
--     for type 1 ... qpvoisins for type 22) as the holder's share, in percent
--     of the amount, and its royalty base (baseredevance, 100 when empty).
--     A rate left empty gives no share; a rate of 0 gives a share of nothing
--     and no row. What the holder is due is the amount x share / 100 x base /
--     100; the statements round it (arrondis4 per share, arrondis per total).
--  4. The company that pays the share is the holder's forced statement
--     company (stmt_idsociete_forced) when set, else, for a work's rate, the
--     company controlling the rate (controllingsoc), else the work's company;
--     for a contract's rate, the contract's company, else the controlling
--     company, else the work's company.
--  5. A rate row may carry conditions on the lines it applies to: a dynamic
--     condition on royalty lines (iddyncondition, inverted by
--     negatecondition), the payer (idthirdparty), SACEM's holder of origin
--     and holder to pay (adorigine, adapayer), the country of origin
--     (paysorigine), bounds of the share the payer received (tauxmin,
--     tauxmax, against sharecollected) and, for direct rights (types 4 to
--     20), a country condition (condition_pays_dd, see stmt_paysddholds). A
--     row applies to a line when all its conditions hold. It weighs 1 plus
--     the weight of each condition it carries (stmt_conditionweights), kept
--     in zquoteparts.poids2; on each line, only the rate rows of the greatest
--     weight among those that apply and give a rate of its type count: a set
--     of rates written for a narrower case replaces the general one there.
--  6. A rate held by a holder of special split (ad.specialsplit 1: the
--     controlled authors and composers, 2: the controlled publishers, 3:
--     every controlled holder) is shared out among the controlled holders of
--     the work's share chain in those roles, in proportion to their share of
--     the chain named by the rate's split key (copyrightratesforsplit, 1 to
--     10; the chain's special-split share when empty). When no such holder
--     has any of that share, the rate stays with the special-split holder.
--     Each part keeps the rate row in zquoteparts.idroy.
--  7. zquoteparts.comesfrom says where the share comes from: "Œuvre",
--     "Contrat" and the contract's number and name, followed by "partage
--     spécial" for a part of a special split.
-- ---------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION calculedecomptes(
    datemin date, datemax date, p_idoeu integer,
    dodep boolean, dodrm boolean, dophono boolean, dodivers boolean, dopapier boolean, dorecueils boolean,
    dolicences boolean, doetdep boolean, doetdrm boolean, doetphono boolean, doetdivers boolean,
    doetpapier boolean, doetrecueils boolean, doetlicences boolean, doautres1 boolean, doautres2 boolean,
    doautres3 boolean, doautres4 boolean, doautres5 boolean, domaster boolean, dovoisins boolean,
    ignorecp boolean)
RETURNS TABLE (lines bigint, shares bigint) LANGUAGE plpgsql
-- room enough for the joins of a quarter's lines with their rates and for
-- the sort that indexes their shares
SET work_mem TO '128MB'
SET maintenance_work_mem TO '256MB'
AS $f$
DECLARE
    flags boolean[] := ARRAY[dodep, dodrm, dophono, dodivers, dopapier, dorecueils, dolicences, doetdep, doetdrm,
                             doetphono, doetdivers, doetpapier, doetrecueils, doetlicences, doautres1, doautres2,
                             doautres3, doautres4, doautres5, domaster, dovoisins];
    flagtypes integer[] := ARRAY[1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22];
    types integer[] := '{}';
    defaultdevise varchar(4);
    cond record;
    nlines bigint;
    nshares bigint;
    nmore bigint;
    remakedroits text[];
    remakeshares text[];
    ddl text;
    i integer;
BEGIN
    RAISE NOTICE 'progress: 1';
    IF datemin IS NULL OR datemax IS NULL OR datemin > datemax THEN
        RAISE EXCEPTION 'Période de calcul invalide : % - %', datemin, datemax;
    END IF;
    FOR i IN 1 .. 21 LOOP
        IF COALESCE(flags[i], false) THEN
            types := types || flagtypes[i];
        END IF;
    END LOOP;
    IF COALESCE(doetdep OR doetdrm OR doetphono OR doetdivers OR doetpapier OR doetrecueils OR doetlicences, false) THEN
        types := types || 5;
    END IF;
    SELECT COALESCE(NULLIF(btrim(c.monnaie), ''), 'EUR') INTO defaultdevise FROM config c ORDER BY c.idconfig LIMIT 1;
    defaultdevise := COALESCE(defaultdevise, 'EUR');
    -- One computation at a time; readers keep seeing the previous one until
    -- this one commits.
    LOCK TABLE zdroits, zquoteparts IN EXCLUSIVE MODE;
    TRUNCATE zquoteparts, zdroits RESTART IDENTITY;
    -- This computation's number replaces the previous one's when it commits.
    DELETE FROM stmt_computation;
    INSERT INTO stmt_computation (computation, computedat, computedby)
    VALUES (nextval('stmt_computation_seq'), localtimestamp(0),
            COALESCE(NULLIF(current_setting('myvars.owner', true), ''), session_user));
    -- Both tables are indexed again once filled. Their rows are numbered in
    -- the order they are written, as their own sequences would number them,
    -- by private sequences that hand out their numbers without a lock each;
    -- their own sequences are set after the last number.
    remakedroits := stmt_dropindexes('zdroits');
    remakeshares := stmt_dropindexes('zquoteparts');
    IF to_regclass('pg_temp.stmt_linenumbers') IS NOT NULL THEN DROP SEQUENCE pg_temp.stmt_linenumbers; END IF;
    IF to_regclass('pg_temp.stmt_sharenumbers') IS NOT NULL THEN DROP SEQUENCE pg_temp.stmt_sharenumbers; END IF;
    CREATE TEMP SEQUENCE stmt_linenumbers CACHE 100000;
    CREATE TEMP SEQUENCE stmt_sharenumbers CACHE 100000;

    -- Rule 1: the amounts to distribute.
    RAISE NOTICE 'progress: 2';
    INSERT INTO zdroits (idzdroits, idright, idoeu, idimport, montant, devise, typedroits, date_paid,
                         date_paid_initial, accountcode, accountpaidcode, idterritoire, qte, idfamilyofrights, qprecue,
                         provenance, filmtitle, episodetitle, refalbum, idthirdparty, libelle1, libelle2, dateorigine)
    SELECT nextval('pg_temp.stmt_linenumbers'), r.idright, r.idoeu, r.idimport, COALESCE(r.amountpaid, 0)::numeric,
           upper(COALESCE(NULLIF(btrim(r.currency), ''), NULLIF(btrim(r.devise), ''), defaultdevise))::varchar(4),
           r.idtypeofright, r.date_paid, r.date_paid_initial, r.accountcode, r.accountpaidcode, r.idterritoire,
           r.qty, r.idfamilyofrights, r.sharecollected, r.source::varchar(200), r.filmtitle::varchar(200),
           r.episodetitle::varchar(200), r.recordref::varchar(50), r.idthirdparty,
           COALESCE(r.songbookname, r.songbook_text)::varchar(200), r.notes::varchar(200), r.date_origin
    FROM rights r
    WHERE r.idoeu IS NOT NULL
      AND r.date_paid BETWEEN datemin AND datemax
      AND r.idtypeofright = ANY (types)
      AND (p_idoeu IS NULL OR r.idoeu = p_idoeu)
      AND NOT (COALESCE(ignorecp, false) AND EXISTS (
          SELECT 1 FROM stmt_privatecopyrubrics pc
          WHERE ltrim(btrim(pc.rubrique), '0') = ltrim(btrim(COALESCE(r.sacem_coderubrique, '')), '0')
            AND btrim(COALESCE(r.sacem_coderubrique, '')) <> ''));
    GET DIAGNOSTICS nlines = ROW_COUNT;
    PERFORM setval(pg_get_serial_sequence('zdroits', 'idzdroits'), GREATEST(nlines, 1), nlines > 0);
    FOREACH ddl IN ARRAY remakedroits LOOP
        EXECUTE ddl;
    END LOOP;

    -- Rules 2 to 4: the rate rows in force on the works of the lines, one row
    -- per rate row and work, with its rates of the 22 types (r1 ... r22).
    RAISE NOTICE 'progress: 3';
    IF to_regclass('pg_temp.stmt_rates') IS NOT NULL THEN DROP TABLE pg_temp.stmt_rates; END IF;
    CREATE TEMP TABLE stmt_rates ON COMMIT DROP AS
    WITH works AS (
        SELECT DISTINCT d.idoeu FROM zdroits d
    ), ownrates AS (
        SELECT ra.*, ra.idoeu AS forwork, o.idsociete AS worksoc, NULL::integer AS ctrsoc,
               'Œuvre'::text AS origin
        FROM royaltiesad ra JOIN works w ON w.idoeu = ra.idoeu JOIN oeu o ON o.idoeu = ra.idoeu
    ), contractworks AS (
        SELECT og.idoeu, ct.idcontrat, ct.etage, ct.idsociete, ct.libelle
        FROM works w
        JOIN oegroupes og ON og.idoeu = w.idoeu
        JOIN groupes g ON g.idgroupe = og.idgroupe
        JOIN contrats ct ON ct.idcontrat = g.idcontrat
        WHERE COALESCE(ct.isactive, true)
          AND NOT EXISTS (SELECT 1 FROM royaltiesad own WHERE own.idoeu = w.idoeu)
    ), toplevel AS (
        SELECT DISTINCT cw.idoeu, cw.idcontrat, cw.idsociete, cw.libelle
        FROM (SELECT c.*, max(c.etage) OVER (PARTITION BY c.idoeu) AS top FROM contractworks c) cw
        WHERE cw.etage = cw.top
    ), contractrates AS (
        SELECT ra.*, tl.idoeu AS forwork, o.idsociete AS worksoc, tl.idsociete AS ctrsoc,
               ('Contrat ' || tl.idcontrat || COALESCE(' ' || tl.libelle, ''))::text AS origin
        FROM toplevel tl JOIN royaltiesad ra ON ra.idcontrat = tl.idcontrat JOIN oeu o ON o.idoeu = tl.idoeu
    ), inforce AS (
        SELECT * FROM ownrates UNION ALL SELECT * FROM contractrates
    )
    SELECT f.forwork AS idoeu, f.idroyalty, f.idad,
           COALESCE(a.stmt_idsociete_forced, f.ctrsoc, f.controllingsoc, f.worksoc) AS idsoc,
           f.qpdep::numeric AS r1, f.qpdrm::numeric AS r2, f.qpphono::numeric AS r3,
           f.qpdivers::numeric AS r4, f.qpetranger::numeric AS r5, f.qppartitions::numeric AS r6,
           f.qprecueils::numeric AS r7, f.qplicences::numeric AS r8, f.qpetdep::numeric AS r9,
           f.qpetdrm::numeric AS r10, f.qpetphono::numeric AS r11, f.qpetdivers::numeric AS r12,
           f.qpetpartitions::numeric AS r13, f.qpetrecueils::numeric AS r14, f.qpetlicences::numeric AS r15,
           f.qpautre1::numeric AS r16, f.qpautre2::numeric AS r17, f.qpautre3::numeric AS r18,
           f.qpautre4::numeric AS r19, f.qpautre5::numeric AS r20, f.qpmaster::numeric AS r21,
           f.qpvoisins::numeric AS r22,
           COALESCE(f.baseredevance, 100)::numeric AS baseredevance, f.origin AS comesfrom,
           COALESCE(a.specialsplit, 0) AS specialsplit, COALESCE(f.copyrightratesforsplit, 10) AS splitkey,
           f.iddyncondition, COALESCE(f.negatecondition, false) AS negatecondition, f.idthirdparty,
           NULLIF(btrim(f.adorigine), '') AS adorigine, NULLIF(btrim(f.adapayer), '') AS adapayer,
           f.paysorigine, f.tauxmin, f.tauxmax, NULLIF(btrim(f.condition_pays_dd), '') AS paysdd,
           -- the weight of the conditions; the country condition of direct
           -- rights (wpaysdd) counts only on lines of those rights
           1 + CASE WHEN f.iddyncondition IS NOT NULL THEN w.dyncondition ELSE 0 END
             + CASE WHEN f.idthirdparty IS NOT NULL THEN w.thirdparty ELSE 0 END
             + CASE WHEN NULLIF(btrim(f.adorigine), '') IS NOT NULL THEN w.adorigine ELSE 0 END
             + CASE WHEN NULLIF(btrim(f.adapayer), '') IS NOT NULL THEN w.adapayer ELSE 0 END
             + CASE WHEN f.paysorigine IS NOT NULL THEN w.paysorigine ELSE 0 END
             + CASE WHEN f.tauxmin IS NOT NULL OR f.tauxmax IS NOT NULL THEN w.taux ELSE 0 END AS poids2,
           w.paysdd AS wpaysdd
    FROM inforce f
    LEFT JOIN ad a ON a.idad = f.idad
    CROSS JOIN (
        SELECT COALESCE(max(weight) FILTER (WHERE condition = 'dyncondition'), 0) AS dyncondition,
               COALESCE(max(weight) FILTER (WHERE condition = 'thirdparty'), 0) AS thirdparty,
               COALESCE(max(weight) FILTER (WHERE condition = 'adorigine'), 0) AS adorigine,
               COALESCE(max(weight) FILTER (WHERE condition = 'adapayer'), 0) AS adapayer,
               COALESCE(max(weight) FILTER (WHERE condition = 'paysorigine'), 0) AS paysorigine,
               COALESCE(max(weight) FILTER (WHERE condition = 'taux'), 0) AS taux,
               COALESCE(max(weight) FILTER (WHERE condition = 'paysdd'), 0) AS paysdd
        FROM stmt_conditionweights) w;

    -- Rule 6: special splits, shared out among the chain's controlled holders.
    RAISE NOTICE 'progress: 4';
    IF to_regclass('pg_temp.stmt_splits') IS NOT NULL THEN DROP TABLE pg_temp.stmt_splits; END IF;
    CREATE TEMP TABLE stmt_splits ON COMMIT DROP AS
    WITH keys AS (
        SELECT DISTINCT sr.idoeu, sr.specialsplit, sr.splitkey FROM stmt_rates sr WHERE sr.specialsplit > 0
    ), members AS (
        SELECT k.idoeu, k.specialsplit, k.splitkey, c.idad,
               sum(COALESCE(stmt_chainshare(c, k.splitkey), 0))::numeric AS keyshare
        FROM keys k
        JOIN copyrightad c ON c.idoeu = k.idoeu AND c.idad IS NOT NULL AND COALESCE(c.iscontrolled, false)
        WHERE k.specialsplit = 3
           OR (k.specialsplit = 1 AND c.role IN ('A', 'C', 'CA', 'AC', 'AD', 'AR', 'I'))
           OR (k.specialsplit = 2 AND c.role IN ('E', 'CE', 'SE', 'ES'))
        GROUP BY k.idoeu, k.specialsplit, k.splitkey, c.idad
    )
    SELECT m.idoeu, m.specialsplit, m.splitkey, m.idad,
           m.keyshare / sum(m.keyshare) OVER (PARTITION BY m.idoeu, m.specialsplit, m.splitkey) AS fraction
    FROM members m
    WHERE m.keyshare > 0;
    INSERT INTO stmt_rates (
                            idoeu, idroyalty, idad, idsoc, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12,
                            r13, r14, r15, r16, r17, r18, r19, r20, r21, r22, baseredevance, comesfrom,
                            specialsplit, splitkey, iddyncondition, negatecondition, idthirdparty, adorigine,
                            adapayer, paysorigine, tauxmin, tauxmax, paysdd, poids2, wpaysdd)
    SELECT sr.idoeu, sr.idroyalty, sp.idad, COALESCE(a.stmt_idsociete_forced, sr.idsoc),
           sr.r1 * sp.fraction, sr.r2 * sp.fraction, sr.r3 * sp.fraction, sr.r4 * sp.fraction,
           sr.r5 * sp.fraction, sr.r6 * sp.fraction, sr.r7 * sp.fraction, sr.r8 * sp.fraction,
           sr.r9 * sp.fraction, sr.r10 * sp.fraction, sr.r11 * sp.fraction, sr.r12 * sp.fraction,
           sr.r13 * sp.fraction, sr.r14 * sp.fraction, sr.r15 * sp.fraction, sr.r16 * sp.fraction,
           sr.r17 * sp.fraction, sr.r18 * sp.fraction, sr.r19 * sp.fraction, sr.r20 * sp.fraction,
           sr.r21 * sp.fraction, sr.r22 * sp.fraction,
           sr.baseredevance, sr.comesfrom || ' partage spécial', 0, sr.splitkey,
           sr.iddyncondition, sr.negatecondition, sr.idthirdparty, sr.adorigine, sr.adapayer, sr.paysorigine,
           sr.tauxmin, sr.tauxmax, sr.paysdd, sr.poids2, sr.wpaysdd
    FROM stmt_rates sr
    JOIN stmt_splits sp ON sp.idoeu = sr.idoeu AND sp.specialsplit = sr.specialsplit AND sp.splitkey = sr.splitkey
    LEFT JOIN ad a ON a.idad = sp.idad
    WHERE sr.specialsplit > 0;
    DELETE FROM stmt_rates sr
    WHERE sr.specialsplit > 0
      AND EXISTS (SELECT 1 FROM stmt_splits sp WHERE sp.idoeu = sr.idoeu AND sp.specialsplit = sr.specialsplit
                  AND sp.splitkey = sr.splitkey);
    ANALYZE stmt_rates;

    -- Rule 5: the lines each dynamic condition in use selects.
    RAISE NOTICE 'progress: 5';
    IF to_regclass('pg_temp.stmt_condlines') IS NOT NULL THEN DROP TABLE pg_temp.stmt_condlines; END IF;
    CREATE TEMP TABLE stmt_condlines (iddyncondition integer, idright integer) ON COMMIT DROP;
    IF EXISTS (SELECT 1 FROM stmt_rates WHERE iddyncondition IS NOT NULL) THEN
        IF to_regclass('pg_temp.stmt_periodlines') IS NOT NULL THEN DROP VIEW pg_temp.stmt_periodlines; END IF;
        CREATE TEMP VIEW stmt_periodlines AS
            SELECT r.* FROM rights r WHERE r.idright IN (SELECT z.idright FROM zdroits z);
        FOR cond IN SELECT DISTINCT iddyncondition FROM stmt_rates WHERE iddyncondition IS NOT NULL LOOP
            INSERT INTO stmt_condlines (iddyncondition, idright)
            SELECT cond.iddyncondition, c.id FROM dynamiccondition_byid(cond.iddyncondition, NULL, NULL, 'stmt_periodlines') c;
        END LOOP;
        DROP VIEW pg_temp.stmt_periodlines;
    END IF;
    CREATE INDEX ON stmt_condlines (iddyncondition, idright);
    ANALYZE stmt_condlines;

    -- Rules 3 and 5: the shares. Works whose rates carry no condition take
    -- every rate; the others keep, line by line, the rates of the greatest
    -- weight among those whose conditions hold.
    RAISE NOTICE 'progress: 6';
    IF to_regclass('pg_temp.stmt_conditioned') IS NOT NULL THEN DROP TABLE pg_temp.stmt_conditioned; END IF;
    CREATE TEMP TABLE stmt_conditioned ON COMMIT DROP AS
    SELECT DISTINCT idoeu FROM stmt_rates WHERE poids2 > 1 OR paysdd IS NOT NULL;
    ANALYZE stmt_conditioned;
    INSERT INTO zquoteparts (idzquotepart, idzdroits, idoeu, idad, idsoc, selectedqp, baseredevance, idroy,
                             comesfrom, poids2)
    SELECT nextval('pg_temp.stmt_sharenumbers'), x.idzdroits, x.idoeu, x.idad, x.idsoc, x.rate, x.baseredevance,
           x.idroyalty, x.comesfrom, 1
    FROM (
        SELECT d.idzdroits, d.idoeu, sr.idad, sr.idsoc, sr.baseredevance, sr.idroyalty, sr.comesfrom,
               CASE d.typedroits
                         WHEN 1 THEN sr.r1 WHEN 2 THEN sr.r2 WHEN 3 THEN sr.r3 WHEN 4 THEN sr.r4
                         WHEN 5 THEN sr.r5 WHEN 6 THEN sr.r6 WHEN 7 THEN sr.r7 WHEN 8 THEN sr.r8
                         WHEN 9 THEN sr.r9 WHEN 10 THEN sr.r10 WHEN 11 THEN sr.r11 WHEN 12 THEN sr.r12
                         WHEN 13 THEN sr.r13 WHEN 14 THEN sr.r14 WHEN 15 THEN sr.r15 WHEN 16 THEN sr.r16
                         WHEN 17 THEN sr.r17 WHEN 18 THEN sr.r18 WHEN 19 THEN sr.r19 WHEN 20 THEN sr.r20
                         WHEN 21 THEN sr.r21 WHEN 22 THEN sr.r22 END AS rate
        FROM zdroits d
        JOIN stmt_rates sr ON sr.idoeu = d.idoeu
        WHERE NOT EXISTS (SELECT 1 FROM stmt_conditioned c WHERE c.idoeu = d.idoeu)
    ) x
    WHERE x.rate <> 0;
    GET DIAGNOSTICS nshares = ROW_COUNT;
    INSERT INTO zquoteparts (idzquotepart, idzdroits, idoeu, idad, idsoc, selectedqp, baseredevance, idroy,
                             comesfrom, poids2)
    SELECT nextval('pg_temp.stmt_sharenumbers'), x.idzdroits, x.idoeu, x.idad, x.idsoc, x.rate, x.baseredevance,
           x.idroyalty, x.comesfrom, x.poids2
    FROM (
        SELECT y.*, max(y.poids2) OVER (PARTITION BY y.idzdroits) AS best
        FROM (
            SELECT d.idzdroits, d.idoeu, sr.idad, sr.idsoc, sr.baseredevance, sr.idroyalty, sr.comesfrom,
                   CASE d.typedroits
                             WHEN 1 THEN sr.r1 WHEN 2 THEN sr.r2 WHEN 3 THEN sr.r3 WHEN 4 THEN sr.r4
                             WHEN 5 THEN sr.r5 WHEN 6 THEN sr.r6 WHEN 7 THEN sr.r7 WHEN 8 THEN sr.r8
                             WHEN 9 THEN sr.r9 WHEN 10 THEN sr.r10 WHEN 11 THEN sr.r11 WHEN 12 THEN sr.r12
                             WHEN 13 THEN sr.r13 WHEN 14 THEN sr.r14 WHEN 15 THEN sr.r15 WHEN 16 THEN sr.r16
                             WHEN 17 THEN sr.r17 WHEN 18 THEN sr.r18 WHEN 19 THEN sr.r19 WHEN 20 THEN sr.r20
                             WHEN 21 THEN sr.r21 WHEN 22 THEN sr.r22 END AS rate,
                   sr.poids2 + CASE WHEN sr.paysdd IS NOT NULL AND d.typedroits BETWEEN 4 AND 20
                                    THEN sr.wpaysdd ELSE 0 END AS poids2
            FROM zdroits d
            JOIN stmt_conditioned c ON c.idoeu = d.idoeu
            JOIN rights r ON r.idright = d.idright
            JOIN stmt_rates sr ON sr.idoeu = d.idoeu
            LEFT JOIN territoires te ON te.idterritoire = d.idterritoire
            WHERE (sr.iddyncondition IS NULL
                   OR sr.negatecondition <> EXISTS (SELECT 1 FROM stmt_condlines cl
                                                    WHERE cl.iddyncondition = sr.iddyncondition
                                                      AND cl.idright = d.idright))
              AND (sr.idthirdparty IS NULL OR sr.idthirdparty = r.idthirdparty)
              AND (sr.adorigine IS NULL OR sr.adorigine = btrim(r.sacem_adorigine))
              AND (sr.adapayer IS NULL OR sr.adapayer = btrim(r.sacem_adapayer))
              AND (sr.paysorigine IS NULL OR sr.paysorigine = COALESCE(r.sacem_paysorigine, r.paysorigine))
              AND (sr.tauxmin IS NULL OR r.sharecollected >= sr.tauxmin)
              AND (sr.tauxmax IS NULL OR r.sharecollected <= sr.tauxmax)
              AND (sr.paysdd IS NULL OR d.typedroits NOT BETWEEN 4 AND 20
                   OR stmt_paysddholds(sr.paysdd, COALESCE(te.tisn, r.tisn)))
        ) y
        WHERE y.rate IS NOT NULL
    ) x
    WHERE x.poids2 = x.best AND x.rate <> 0;
    GET DIAGNOSTICS nmore = ROW_COUNT;
    nshares := nshares + nmore;
    PERFORM setval('zquoteparts_idzquotepart_seq', GREATEST(nshares, 1), nshares > 0);
    FOREACH ddl IN ARRAY remakeshares LOOP
        EXECUTE ddl;
    END LOOP;
    DROP SEQUENCE pg_temp.stmt_linenumbers, pg_temp.stmt_sharenumbers;

    RAISE NOTICE 'progress: 7';
    ANALYZE zdroits;
    ANALYZE zquoteparts;
    RAISE NOTICE '% lignes de droits, % quotes-parts', nlines, nshares;
    lines := nlines;
    shares := nshares;
    RETURN NEXT;
END $f$;

-- ---------------------------------------------------------------------------
-- calculate_net: the deductions, taxes and net amount of one statement.
--
-- Given the holder, the company, the gross amount due (brut: the gross
-- balance brought forward plus the period's rights and exceptional credits),
-- the period's performing (DEP) and mechanical (DRM) rights within it, the
-- master gross due, the gross the holder earned elsewhere this year and
-- whether the holder is paid as an heir, it gives one row. Every amount is
-- rounded to the cent (arrondis); no deduction is made on a gross of zero
-- or less.
--
-- Which deductions apply depends on the kind of holder, taken in this
-- order: deceased (ad.decede), company (ad.issociete), foreign holder
-- (ad.etranger), heir (the last argument), else natural person; the table
-- stmt_netrules says, deduction by deduction, for which kinds (its rows are
-- named below). A holder dispensed from social contributions
-- (stmt_dispenseprecompteagessa) pays none of them, master ones included.
--  - agessa: AGESSA contribution, gross x decagessa %.
--  - csgi, csgni, rds: CSG taxable and non-taxable and RDS, each on its base
--    (decasscsgi, decasscsgni, decassrds % of the gross) at its rate
--    (deccsgi, deccsgni, decrds %).
--  - formpro: professional training, gross x decformpro %.
--  - vieillesse: capped old-age insurance, decvieillesse % of the gross up
--    to what remains of the yearly ceiling (decplafondvieillesse) after the
--    gross earned elsewhere; the whole gross when no ceiling is set.
--  - tva: VAT the publisher pays on the royalties (tvaplus), gross x tauxtva
--    %, for holders shown French VAT (stmt_showfrenchvat).
--  - retenuetva: the part of that VAT the publisher pays over to the tax
--    office for the holder (tvamoins), gross x tauxtvareversee %, unless the
--    holder is dispensed (stmt_dispenseretenuetva).
--  - withholding: tax withheld at source. The period's DEP rights at the
--    holder's rate retenuesourcedep and its DRM rights at retenuesourcedrm,
--    each when that rate is set; the rest of the gross at retenuesource.
--    The bases are given as assiettewtdep, assiettewtdrm, assiettewtrest.
--  - csgimaster, csgnimaster, rdsmaster, pusmaster: on the master gross, the
--    CSG taxable and non-taxable and the RDS at their rates on the whole
--    gross, and the single solidarity levy at decmasterpreluniquesolidarite
--    %.
-- A rate left empty in the configuration counts as 0.
-- deductions = the contributions + the taxes withheld - tvaplus + tvamoins;
-- netpayable = brut + brutmaster - deductions: what the holder is owed for
-- the period. paymentthreshold: the company's payment threshold for foreign
-- holders (seuiletranger) or for the others (seuillocal), 0 when none: below
-- it nothing is paid and the gross is carried over.
-- ---------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION calculate_net(
    p_idad integer, p_idsociete integer, brut double precision, brutperiodedep double precision,
    brutperiodedrm double precision, brutmaster double precision, grossamountearnedexternally double precision,
    isheritier boolean)
RETURNS TABLE (
    tvaplus numeric, tvamoins numeric, agessa numeric, csgi numeric, csgni numeric, rds numeric,
    formpro numeric, vieillesse numeric, csgimaster numeric, csgnimaster numeric, rdsmaster numeric,
    pusmaster numeric, witholdingtaxdep numeric, witholdingtaxdrm numeric, witholdingtaxrest numeric,
    assiettewtdep numeric, assiettewtdrm numeric, assiettewtrest numeric, deductions numeric,
    netpayable numeric, paymentthreshold numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $f$
-- One query, so that the estimate computes the statements of a period
-- together rather than one call at a time. The amounts given are read once
-- (arg is materialised): the expressions a caller passes are not worked
-- out again wherever the amounts are used.
WITH cfg AS (
    SELECT COALESCE(c.decagessa, 0)::numeric AS decagessa, COALESCE(c.deccsgi, 0)::numeric AS deccsgi,
           COALESCE(c.deccsgni, 0)::numeric AS deccsgni, COALESCE(c.decrds, 0)::numeric AS decrds,
           COALESCE(c.decasscsgi, 0)::numeric AS decasscsgi, COALESCE(c.decasscsgni, 0)::numeric AS decasscsgni,
           COALESCE(c.decassrds, 0)::numeric AS decassrds, COALESCE(c.decformpro, 0)::numeric AS decformpro,
           COALESCE(c.decvieillesse, 0)::numeric AS decvieillesse, c.decplafondvieillesse::numeric AS plafond,
           COALESCE(c.tauxtva, 0)::numeric AS tauxtva, COALESCE(c.tauxtvareversee, 0)::numeric AS tauxtvareversee,
           COALESCE(c.decmasterpreluniquesolidarite, 0)::numeric AS decpus
    FROM config c ORDER BY c.idconfig LIMIT 1
), holder AS (
    SELECT COALESCE(a.decede, false) AS decede, COALESCE(a.issociete, false) AS issociete,
           COALESCE(a.etranger, false) AS etranger,
           COALESCE(a.stmt_dispenseprecompteagessa, false) AS dispensesocial,
           COALESCE(a.stmt_dispenseretenuetva, false) AS dispensetva,
           COALESCE(a.stmt_showfrenchvat, false) AS showvat,
           COALESCE(a.retenuesource, 0)::numeric AS retenuesource,
           a.retenuesourcedep::numeric AS retenuesourcedep, a.retenuesourcedrm::numeric AS retenuesourcedrm
    FROM ad a WHERE a.idad = calculate_net.p_idad
), arg AS MATERIALIZED (
    SELECT COALESCE(calculate_net.brut, 0)::numeric AS b, COALESCE(calculate_net.brutmaster, 0)::numeric AS bm,
           GREATEST(COALESCE(calculate_net.brutperiodedep, 0), 0)::numeric AS bdep,
           GREATEST(COALESCE(calculate_net.brutperiodedrm, 0), 0)::numeric AS bdrm,
           COALESCE(calculate_net.grossamountearnedexternally, 0)::numeric AS earned
), who AS (
    SELECT arg.*, cfg.*, h.*, h.decede IS NOT NULL AS known,
           CASE WHEN h.decede IS NULL THEN 'person' WHEN h.decede THEN 'deceased' WHEN h.issociete THEN 'company'
                WHEN h.etranger THEN 'foreigner' WHEN COALESCE(calculate_net.isheritier, false) THEN 'heir'
                ELSE 'person' END AS kind
    FROM arg LEFT JOIN cfg ON true LEFT JOIN holder h ON true
), applies AS (
    -- which deductions hold for the kind of holder, and on which gross
    SELECT w.*, w.b > 0 AND w.known AS ongross, w.b > 0 AND w.known AND NOT w.dispensesocial AS social,
           w.bm > 0 AND w.known AND NOT w.dispensesocial AS socialmaster, d.*
    FROM who w
    CROSS JOIN LATERAL (
        SELECT COALESCE(bool_or(r.deduction = 'agessa'), false) AS dagessa,
               COALESCE(bool_or(r.deduction = 'csgi'), false) AS dcsgi,
               COALESCE(bool_or(r.deduction = 'csgni'), false) AS dcsgni,
               COALESCE(bool_or(r.deduction = 'rds'), false) AS drds,
               COALESCE(bool_or(r.deduction = 'formpro'), false) AS dformpro,
               COALESCE(bool_or(r.deduction = 'vieillesse'), false) AS dvieillesse,
               COALESCE(bool_or(r.deduction = 'tva'), false) AS dtva,
               COALESCE(bool_or(r.deduction = 'retenuetva'), false) AS dretenuetva,
               COALESCE(bool_or(r.deduction = 'withholding'), false) AS dwithholding,
               COALESCE(bool_or(r.deduction = 'csgimaster'), false) AS dcsgimaster,
               COALESCE(bool_or(r.deduction = 'csgnimaster'), false) AS dcsgnimaster,
               COALESCE(bool_or(r.deduction = 'rdsmaster'), false) AS drdsmaster,
               COALESCE(bool_or(r.deduction = 'pusmaster'), false) AS dpusmaster
        FROM stmt_netrules r
        WHERE CASE w.kind WHEN 'deceased' THEN r.fordeceased WHEN 'company' THEN r.forcompany
                          WHEN 'foreigner' THEN r.forforeigner WHEN 'heir' THEN r.forheir ELSE r.forperson END) d
), bases AS (
    SELECT a.*,
           CASE WHEN a.ongross AND a.dwithholding AND a.retenuesourcedep IS NOT NULL
                THEN LEAST(a.bdep, a.b) ELSE 0 END AS wtdep
    FROM applies a
), bases2 AS (
    SELECT x.*,
           CASE WHEN x.ongross AND x.dwithholding AND x.retenuesourcedrm IS NOT NULL
                THEN LEAST(x.bdrm, x.b - x.wtdep) ELSE 0 END AS wtdrm
    FROM bases x
), amounts AS (
    SELECT CASE WHEN y.ongross AND y.dtva AND y.showvat THEN arrondis(y.b * y.tauxtva / 100) ELSE 0 END AS tvaplus,
           CASE WHEN y.ongross AND y.dretenuetva AND y.showvat AND NOT y.dispensetva
                THEN arrondis(y.b * y.tauxtvareversee / 100) ELSE 0 END AS tvamoins,
           CASE WHEN y.social AND y.dagessa THEN arrondis(y.b * y.decagessa / 100) ELSE 0 END AS agessa,
           CASE WHEN y.social AND y.dcsgi THEN arrondis(y.b * y.decasscsgi / 100 * y.deccsgi / 100) ELSE 0 END AS csgi,
           CASE WHEN y.social AND y.dcsgni THEN arrondis(y.b * y.decasscsgni / 100 * y.deccsgni / 100) ELSE 0 END
               AS csgni,
           CASE WHEN y.social AND y.drds THEN arrondis(y.b * y.decassrds / 100 * y.decrds / 100) ELSE 0 END AS rds,
           CASE WHEN y.social AND y.dformpro THEN arrondis(y.b * y.decformpro / 100) ELSE 0 END AS formpro,
           CASE WHEN y.social AND y.dvieillesse
                THEN arrondis(LEAST(y.b, CASE WHEN y.plafond IS NULL THEN y.b
                                              ELSE GREATEST(y.plafond - y.earned, 0) END) * y.decvieillesse / 100)
                ELSE 0 END AS vieillesse,
           CASE WHEN y.socialmaster AND y.dcsgimaster THEN arrondis(y.bm * y.deccsgi / 100) ELSE 0 END AS csgimaster,
           CASE WHEN y.socialmaster AND y.dcsgnimaster THEN arrondis(y.bm * y.deccsgni / 100) ELSE 0 END AS csgnimaster,
           CASE WHEN y.socialmaster AND y.drdsmaster THEN arrondis(y.bm * y.decrds / 100) ELSE 0 END AS rdsmaster,
           CASE WHEN y.socialmaster AND y.dpusmaster THEN arrondis(y.bm * y.decpus / 100) ELSE 0 END AS pusmaster,
           CASE WHEN y.ongross AND y.dwithholding AND y.retenuesourcedep IS NOT NULL
                THEN arrondis(y.wtdep * y.retenuesourcedep / 100) ELSE 0 END AS witholdingtaxdep,
           CASE WHEN y.ongross AND y.dwithholding AND y.retenuesourcedrm IS NOT NULL
                THEN arrondis(y.wtdrm * y.retenuesourcedrm / 100) ELSE 0 END AS witholdingtaxdrm,
           CASE WHEN y.ongross AND y.dwithholding
                THEN arrondis((y.b - y.wtdep - y.wtdrm) * y.retenuesource / 100) ELSE 0 END AS witholdingtaxrest,
           y.wtdep AS assiettewtdep, y.wtdrm AS assiettewtdrm,
           CASE WHEN y.ongross AND y.dwithholding THEN y.b - y.wtdep - y.wtdrm ELSE 0 END AS assiettewtrest,
           y.b, y.bm, y.known, y.etranger
    FROM bases2 y
)
SELECT m.tvaplus, m.tvamoins, m.agessa, m.csgi, m.csgni, m.rds, m.formpro, m.vieillesse, m.csgimaster,
       m.csgnimaster, m.rdsmaster, m.pusmaster, m.witholdingtaxdep, m.witholdingtaxdrm, m.witholdingtaxrest,
       m.assiettewtdep, m.assiettewtdrm, m.assiettewtrest, t.deductions,
       arrondis(m.b + m.bm - t.deductions) AS netpayable,
       COALESCE((SELECT COALESCE(CASE WHEN m.known AND m.etranger THEN s.seuiletranger ELSE s.seuillocal END,
                                 0)::numeric
                 FROM societes s WHERE s.idsociete = calculate_net.p_idsociete), 0) AS paymentthreshold
FROM amounts m
CROSS JOIN LATERAL (
    SELECT m.agessa + m.csgi + m.csgni + m.rds + m.formpro + m.vieillesse
           + m.witholdingtaxdep + m.witholdingtaxdrm + m.witholdingtaxrest
           + m.csgimaster + m.csgnimaster + m.rdsmaster + m.pusmaster
           - m.tvaplus + m.tvamoins AS deductions) t
$f$;
